#pragma once

// What the tests of the running program share: where the build puts the shipped files, a
// message pump for the UI thread while the program works, and an export through the save seam.
#include "edit/EditService.h"
#include "plugin/output/OutputService.h"
#include "support/OutputUiScript.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ProgramTest {

inline Edit::EditService& edit()
{
    return System::Singleton<Edit::EditService>::get();
}

inline Window::WindowService& window()
{
    return System::Singleton<Window::WindowService>::get();
}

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

// Exports with the output plug-in of the index to the path, as if the save dialog chose it, and
// pumps until the export ends; the errors it would show are added to the failures. An export that
// has not ended after a minute is a failure of its own: false. On the UI thread.
inline bool exportTo(int plugin, const std::filesystem::path& target, std::vector<std::wstring>& failures)
{
    auto& output = System::Singleton<Plugin::OutputService>::get();
    auto& ui = Support::scriptOutputUi(output);
    const auto showError = ui.showError;
    const auto showSaveFileDialog = ui.showSaveFileDialog;
    ui.showError = [&failures](const std::wstring& text) { failures.push_back(text); };
    ui.showSaveFileDialog = [target](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                     Plugin::OutputPlugin*, bool, DWORD) {
        chosen = target.wstring();
        return true;
    };
    output.outputFile(plugin);
    const bool ended = pumpUntil([&output] { return !output.isOutputting(); }, 60000);
    ui.showError = showError;
    ui.showSaveFileDialog = showSaveFileDialog;
    if (!ended) {
        ADD_FAILURE() << "the export to " << target.string() << " did not end within a minute";
    }
    return ended;
}

} // namespace ProgramTest
