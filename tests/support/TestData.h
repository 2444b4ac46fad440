#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace Support {

// The files the build made for the tests (tests/TestData.cmake): test-data/ beside the test
// programs' bin/ folder.
inline std::filesystem::path testDataFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path().parent_path() / L"test-data";
}

} // namespace Support
