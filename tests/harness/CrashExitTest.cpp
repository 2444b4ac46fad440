#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring siblingPath(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Runs the crash probe and returns its exit code, or -1 if it hung. A Wine process can take many
// seconds to start on a loaded machine: only a probe still running near the test's own time limit
// counts as hung.
DWORD runProbe(const std::wstring& mode)
{
    std::wstring command = L"\"" + siblingPath(L"crash_probe.exe") + L"\" " + mode;
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
        return 0;
    }
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, 90000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &code);
    } else {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

} // namespace

// A crashing test must fail at once, not hang on a debugger dialog nor exit 0.
TEST(WineHarness, CrashingProgramExitsWithItsExceptionCode)
{
    EXPECT_EQ(runProbe(L"crash"), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(WineHarness, CrashAfterACaughtGuardedFaultStillEndsTheProgram)
{
    EXPECT_EQ(runProbe(L"guarded-then-crash"), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(WineHarness, UncaughtExceptionExitsNonZero)
{
    const DWORD code = runProbe(L"throw");
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, static_cast<DWORD>(-1)) << "the probe hung";
}

TEST(WineHarness, NormalExitIsZero)
{
    EXPECT_EQ(runProbe(L"exit"), 0u);
}
