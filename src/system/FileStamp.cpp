/*
 * Reads a file's existence, last write time and size in one attribute query, and compares recorded
 * stamps against fresh reads.
 */
#include "system/FileStamp.h"

#include <windows.h>

#include <algorithm>

namespace System {

FileStamp FileStamp::read(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // The default stamp marks the file as missing, so a file that vanished equals a stamp that
        // was recorded as missing.
        return {};
    }
    // Each pair of 32-bit halves is joined high part first.
    return {true,
            (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool areCurrent(const StampedFiles& files)
{
    // Any change in existence, time or size breaks the match. An empty map counts as current.
    return std::ranges::all_of(files, [](const auto& file) { return FileStamp::read(file.first) == file.second; });
}

} // namespace System
