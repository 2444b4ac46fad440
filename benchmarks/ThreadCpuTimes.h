#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// In kernel32 since Windows 10 1607, but not in this toolchain's headers.
extern "C" HRESULT WINAPI GetThreadDescription(HANDLE thread, PWSTR* description);
extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

// CPU seconds by thread, to tell which thread of a pipeline is its critical path. The program's
// threads are named by their description (the workers name themselves); the driver's own threads
// are not Windows threads, so they are read from the host's /proc by their host names.
class ThreadCpuTimes {
public:
    void take()
    {
        named_ = namedThreads();
        host_ = hostThreads();
    }

    // Each thread's or host group's CPU between earlier and this snapshot, in ms a frame, the
    // busiest first, down to min ms a frame.
    void printSince(const ThreadCpuTimes& earlier, int frames, double wallSeconds, double min = 0.3) const
    {
        std::printf("CPU by thread, ms a frame (%% of the wall clock):\n");
        printRows(difference(named_, earlier.named_), frames, wallSeconds, min);
        std::printf(" host threads by name:\n");
        printRows(difference(host_, earlier.host_), frames, wallSeconds, min);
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

    static std::string readHostFile(const std::wstring& path)
    {
        std::ifstream file(std::filesystem::path(L"Z:\\proc\\" + path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The host's process id of this program: Wine opens /proc/self in its server, so it is the
    // process of this program's name under this Wine prefix (one benchmark a prefix at a time).
    static std::wstring hostProcess()
    {
        wchar_t prefix[MAX_PATH] = {};
        if (::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH) == 0) {
            return {};
        }
        const std::string wanted = "WINEPREFIX=" + std::filesystem::path(prefix).string() + '\0';
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
        if (search == INVALID_HANDLE_VALUE) {
            return {};
        }
        std::wstring process;
        do {
            const std::wstring pid = found.cFileName;
            if (pid.find_first_not_of(L"0123456789") != std::wstring::npos ||
                readHostFile(pid + L"\\stat").find("(export_benchma") == std::string::npos) {
                continue;
            }
            if (readHostFile(pid + L"\\environ").find(wanted) != std::string::npos) {
                process = pid;
            }
        } while (process.empty() && ::FindNextFileW(search, &found));
        ::FindClose(search);
        return process;
    }

    // The host's threads of this process summed by name (clock ticks of 10 ms).
    static std::map<std::string, double> hostThreads()
    {
        std::map<std::string, double> seconds;
        static const std::wstring process = hostProcess();
        if (process.empty()) {
            return seconds;
        }
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((L"Z:\\proc\\" + process + L"\\task\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return seconds;
        }
        do {
            if (found.cFileName[0] == L'.') {
                continue;
            }
            const std::string line = readHostFile(process + L"\\task\\" + found.cFileName + L"\\stat");
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) {
                continue;
            }
            std::string name = line.substr(open + 1, close - open - 1);
            // llvmpipe-0 … llvmpipe-7 are one pool.
            name.erase(std::find_if(name.rbegin(), name.rend(), [](char c) { return c < '0' || c > '9'; }).base(),
                       name.end());
            // Fields after the name: state is the 3rd field; utime and stime are the 14th and 15th.
            std::vector<std::string> fields;
            size_t at = close + 2;
            while (at < line.size() && fields.size() < 13) {
                const size_t end = line.find(' ', at);
                fields.push_back(line.substr(at, end - at));
                at = end == std::string::npos ? line.size() : end + 1;
            }
            if (fields.size() == 13) {
                seconds[name] += (std::stod(fields[11]) + std::stod(fields[12])) / 100.0;
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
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
    std::map<std::string, double> host_;
};
