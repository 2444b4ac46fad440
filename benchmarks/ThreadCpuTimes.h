#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// In kernel32 since Windows 10 1607, but not in this toolchain's headers.
extern "C" HRESULT WINAPI GetThreadDescription(HANDLE thread, PWSTR* description);
extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

// CPU seconds by thread, to tell which thread of a pipeline is its critical path. The program's
// threads are named by their description (the workers name themselves). The driver's own threads
// are host threads that Windows does not list: their share is the process's CPU less these.
class ThreadCpuTimes {
public:
    void take() { named_ = namedThreads(); }

    // The CPU seconds since earlier of the threads whose name begins with prefix.
    double secondsSince(const ThreadCpuTimes& earlier, const std::string& prefix) const
    {
        double sum = 0.0;
        for (const auto& [name, seconds] : difference(named_, earlier.named_)) {
            sum += name.starts_with(prefix) ? seconds : 0.0;
        }
        return sum;
    }

    // Each thread's CPU between earlier and this snapshot in ms a frame, the busiest first down to
    // min ms a frame, then the rest of the process's CPU over the same time: the host threads.
    void printSince(const ThreadCpuTimes& earlier, int frames, double wallSeconds, double processSeconds,
                    double min = 0.3) const
    {
        std::printf("CPU by thread, ms a frame (%% of the wall clock):\n");
        const std::vector<std::pair<std::string, double>> rows = difference(named_, earlier.named_);
        printRows(rows, frames, wallSeconds, min);
        double listed = 0.0;
        for (const auto& row : rows) {
            listed += row.second;
        }
        printRows({{"the driver's host threads", processSeconds - listed}}, frames, wallSeconds, 0.0);
    }

private:
    static double fileTimeSeconds(const FILETIME& time)
    {
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    }

    static std::map<std::string, double> namedThreads()
    {
        std::map<std::string, double> seconds;
        const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) {
            return seconds;
        }
        THREADENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != ::GetCurrentProcessId()) {
                continue;
            }
            const HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
            if (thread == nullptr) {
                continue;
            }
            std::string name = "thread " + std::to_string(entry.th32ThreadID);
            PWSTR description = nullptr;
            if (SUCCEEDED(::GetThreadDescription(thread, &description)) && description != nullptr &&
                description[0] != 0) {
                name.clear();
                for (const wchar_t* c = description; *c != 0; ++c) {
                    name.push_back(*c < 128 ? char(*c) : '?');
                }
                name += " " + std::to_string(entry.th32ThreadID);
            }
            ::LocalFree(description);
            FILETIME created{};
            FILETIME ended{};
            FILETIME kernel{};
            FILETIME user{};
            if (::GetThreadTimes(thread, &created, &ended, &kernel, &user)) {
                seconds[name] = fileTimeSeconds(kernel) + fileTimeSeconds(user);
            }
            ::CloseHandle(thread);
        }
        ::CloseHandle(snapshot);
        return seconds;
    }

    static std::vector<std::pair<std::string, double>> difference(const std::map<std::string, double>& later,
                                                                  const std::map<std::string, double>& earlier)
    {
        std::vector<std::pair<std::string, double>> rows;
        for (const auto& [name, seconds] : later) {
            const auto before = earlier.find(name);
            rows.emplace_back(name, seconds - (before == earlier.end() ? 0.0 : before->second));
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        return rows;
    }

    static void printRows(const std::vector<std::pair<std::string, double>>& rows, int frames, double wallSeconds,
                          double min)
    {
        for (const auto& [name, seconds] : rows) {
            const double perFrame = seconds * 1000.0 / frames;
            if (perFrame >= min) {
                std::printf("  %-40s %7.1f  (%3.0f %%)\n", name.c_str(), perFrame, seconds * 100.0 / wallSeconds);
            }
        }
    }

    std::map<std::string, double> named_;
};
