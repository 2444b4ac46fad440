#pragma once

#include "system/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace System {

// Owns one Windows file handle; used by one thread at a time.
class File {
public:
    enum class Mode {
        read,           // others may read; the file must exist
        write,          // no sharing; created, or replaced when it exists
        writeShareRead, // others may read; created, or replaced when it exists
        readShareWrite, // others may read and write; the file must exist
        writeNew,       // no sharing; the file must not exist yet
        // A temporary file the handle can delete wherever it has gone: others may only rename or
        // delete it; the file must not exist yet.
        writeNewTemporary,
    };

    struct FileInfo {
        std::wstring name;
        uint64_t size = 0;
        uint64_t lastWriteTime = 0; // FILETIME as one number
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Throws "failed to open file." with the path as note (the system's reason is logged).
    void open(const std::wstring& path, Mode mode);
    // Returns false when the file or its folder does not exist. Any other failure (a locked
    // file, no access) throws "failed to open file." with the path and the system's reason:
    // an unreadable file must never pass for a missing one.
    bool openIfExists(const std::wstring& path, Mode mode);
    void close();
    bool isOpen() const { return static_cast<bool>(handle_); }
    // Null while closed.
    HANDLE getHandle() const { return handle_.get(); }

    // Moves the position to offset bytes from the start; past the end is allowed (a later read
    // comes up short).
    void seek(uint64_t offset);
    uint64_t getSize() const;

    // Exactly size bytes or an exception.
    void readBlock(void* buffer, uint32_t size);
    // Everything from the current position to the end.
    std::string readAll();
    void write(const void* buffer, uint32_t size);
    void flush();
    // Empties the file and deletes it through the handle, then closes it: also when its folder
    // was moved meanwhile, where a delete by path would miss it. Never throws (destructors use it).
    void discard();

    // SHCreateDirectory with its parents; an existing folder is success.
    static void createDirectory(const std::wstring& path);

    // Files (never folders) matching the pattern whose extension is as long as the pattern's,
    // which drops names matched only through their 8.3 short form. With a folder, each entry is
    // folder + "\" + name; without, the bare name. Listing order; nothing found gives an empty
    // list. The pattern may begin with a path variable.
    static std::vector<FileInfo> getFileList(const std::wstring& pattern, std::wstring_view folder = {});
    // getFileList with the pattern's own folder as prefix.
    static std::vector<FileInfo> getFilePathList(const std::wstring& pattern);
    // Bare names of the matching folders that do not begin with ".", in listing order.
    static std::vector<std::wstring> getDirectoryList(const std::wstring& pattern);
    // By name, comparing UTF-16 code units.
    static std::vector<const FileInfo*> sortFileList(const std::vector<FileInfo>& list);

    // A whole text file: UTF-8 when its bytes are valid UTF-8, else the system ANSI code page; a
    // byte-order mark stays in the text. False when the file cannot be opened or read, or is
    // larger than maxTextFile.
    static bool readTextFile(const std::wstring& path, std::wstring& text);
    static constexpr uint64_t maxTextFile = 64ull << 20;

    // The system's text for a Win32 error code, without the trailing line end.
    static std::wstring getErrorText(DWORD code);

private:
    KernelHandle handle_;
};

} // namespace System
