#pragma once

#include <windows.h>

#include <filesystem>

namespace Support {

// The real Lua libraries the build puts beside the tests, copied into an installation folder as
// start-up expects them; luaJIT.dll can be left out.
inline void copyLuaLibraries(const std::filesystem::path& install, bool withLuaJit = true)
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::filesystem::path tests = std::filesystem::path(path).parent_path();
    std::filesystem::copy_file(tests / L"lua.dll", install / L"lua.dll");
    if (withLuaJit) {
        std::filesystem::copy_file(tests / L"luaJIT.dll", install / L"luaJIT.dll");
    }
}

} // namespace Support
