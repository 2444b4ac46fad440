#pragma once

#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline double megabytes(uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// One row a step: the working set and private bytes after it, and what the step added to each.
class MemorySteps {
public:
    MemorySteps() { std::printf("%-44s %10s %8s %10s %8s\n", "memory after", "working", "+", "private", "+"); }

    void note(const std::string& step)
    {
        // Wine leaves PrivateUsage at zero; its PagefileUsage is the process's private bytes.
        PROCESS_MEMORY_COUNTERS counters{};
        ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
        const double working = megabytes(counters.WorkingSetSize);
        const double privateBytes = megabytes(counters.PagefileUsage);
        std::printf("%-44s %10.1f %+8.1f %10.1f %+8.1f\n", step.c_str(), working, working - working_, privateBytes,
                    privateBytes - private_);
        std::fflush(stdout);
        working_ = working;
        private_ = privateBytes;
    }

private:
    double working_ = 0.0;
    double private_ = 0.0;
};
