#pragma once

#include "support/TempInstall.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace PluginTest {

// What the test filter plug-in does, set through its SetTestMode export.
enum FilterMode { Invert = 0, PassThrough = 1, AnswerFalse = 2, Resize = 3, Crash = 4, Oversize = 5 };

// The folder of the test executable, where the test plug-in libraries are built.
inline std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Copies a built test library into the fake install's plug-in folder under a new name.
inline std::wstring installPlugin(const TempInstall& install, const wchar_t* library, const wchar_t* name)
{
    const std::filesystem::path target = install.data() / L"Plugin" / name;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(exeFolder() / library, target, std::filesystem::copy_options::overwrite_existing);
    return target.wstring();
}

inline std::wstring getEnvironment(const wchar_t* name)
{
    wchar_t value[64] = {};
    return ::GetEnvironmentVariableW(name, value, 64) > 0 ? value : L"";
}

} // namespace PluginTest
