#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

// Run by WatchdogTest with a short time limit, never by the test runs themselves.
TEST(WatchdogProbe, Hangs)
{
    const HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::WaitForSingleObject(never, INFINITE);
}

TEST(WatchdogProbe, Passes)
{
    SUCCEED();
}

TEST(WatchdogProbe, CrashesInAThread)
{
    std::thread([] {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }).join();
}
