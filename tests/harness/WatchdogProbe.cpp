#include <gtest/gtest.h>

#include <windows.h>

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
