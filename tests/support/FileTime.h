#pragma once

#include "system/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>

// Sets a file's last write time (a FILETIME as one number) through a handle, as a program that
// puts back a file's time does: for tests of what a reader tells from a file's time and size.
[[nodiscard]] inline bool setLastWriteTime(const std::filesystem::path& path, uint64_t time)
{
    const HANDLE opened =
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const System::KernelHandle file(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
    const FILETIME written{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    return file && ::SetFileTime(file.get(), nullptr, nullptr, &written);
}
