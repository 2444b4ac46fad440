#pragma once

// What the tests of the running program share: where the build puts the shipped files, and a
// message pump for the UI thread while the program works.
#include <windows.h>

#include <filesystem>

namespace ProgramTest {

// The folder of the test program, beside which the build puts the settings files and Lua libraries.
inline std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Runs the UI thread's messages until the condition holds or the time passes; whether it holds.
template <typename Condition> bool pumpUntil(Condition condition, ULONGLONG milliseconds = 30000)
{
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    while (!condition() && ::GetTickCount64() < deadline) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
    return condition();
}

} // namespace ProgramTest
