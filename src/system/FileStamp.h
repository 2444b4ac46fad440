#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace System {

// What tells a file's content apart without opening it: whether it is there, its last write time
// and its size. Read by any thread.
struct FileStamp {
    bool exists = false;
    uint64_t lastWriteTime = 0; // FILETIME as one number
    uint64_t size = 0;
    auto operator<=>(const FileStamp&) const = default;

    // One attribute query, the file never opened; a file that cannot be queried reads as missing.
    static FileStamp read(const std::wstring& path);
};

// The files a drawing read by path, each stamped just before its first read: a file rewritten
// meanwhile no longer matches its stamp, so what was made of its old content is never taken for
// its new one.
using StampedFiles = std::map<std::wstring, FileStamp>;

// Every file still has its stamp.
bool areCurrent(const StampedFiles& files);

} // namespace System
