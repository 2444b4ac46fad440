#include "support/TestWatchdog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

struct ProbeRun {
    DWORD exitCode = static_cast<DWORD>(-1);
    std::string output;
};

std::wstring siblingPath(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Runs the probe's tests the filter names with a time limit of 2 s and returns how it ended; the
// probe's own watchdog is what is tested, and this test's watchdog guards the wait.
ProbeRun runProbe(const std::wstring& filter)
{
    ProbeRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 1 << 16)) {
        ADD_FAILURE() << "CreatePipe failed: " << ::GetLastError();
        return run;
    }
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + siblingPath(L"watchdog_probe.exe") + L"\" --gtest_filter=" + filter;
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process{};
    ::SetEnvironmentVariableW(L"SORVEL_TEST_TIME_LIMIT", L"2");
    const BOOL started =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(L"SORVEL_TEST_TIME_LIMIT", nullptr);
    ::CloseHandle(write);
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
        ::CloseHandle(read);
        return run;
    }
    // The pipe holds the probe's few lines; a process the probe started could keep its end open,
    // so the output is read once the probe ended, not to the pipe's end.
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    char buffer[4096];
    DWORD available = 0;
    DWORD got = 0;
    while (::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ::ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        run.output.append(buffer, got);
    }
    ::CloseHandle(read);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

} // namespace

// The suites share a process: a test that hangs ends it with a failure that names the test.
TEST(WatchdogTest, AHangingTestEndsTheProgramAndIsNamed)
{
    const ProbeRun run = runProbe(L"WatchdogProbe.*");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(Support::TestWatchdog::exitCode));
    EXPECT_NE(run.output.find("[ TIMEOUT  ] WatchdogProbe.Hangs ran past 2 s"), std::string::npos) << run.output;
}

TEST(WatchdogTest, TestsThatEndInTimeLeaveTheProgramAlone)
{
    const ProbeRun run = runProbe(L"WatchdogProbe.Passes");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run.output.find("TIMEOUT"), std::string::npos) << run.output;
}

// With no debugger a crash would end the program without a word: it names the test and the place.
TEST(WatchdogTest, ACrashEndsTheProgramWithItsCodeAndIsNamed)
{
    const ProbeRun run = runProbe(L"WatchdogProbe.CrashesInAThread");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_NE(run.output.find("[  CRASH   ] WatchdogProbe.CrashesInAThread: exception 0xC0000005 at "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("watchdog_probe.exe+0x"), std::string::npos) << run.output;
}
