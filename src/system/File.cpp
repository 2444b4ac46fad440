/*
 * Wraps a Win32 file handle for opening, reading, writing, flushing and discarding, and lists
 * directory contents through FindFirstFileW. Each mode maps to one set of CreateFileW flags. The
 * handle lives in a KernelHandle that is null when nothing is open, and a failed call throws an
 * Exception naming the API and the place. Listings hold names, sizes and write times, and
 * sortFileList orders pointers into a listing without copying it.
 */
#include "system/File.h"

#include "system/Exception.h"
#include "system/FileName.h"

#include <shlobj.h>

#include <algorithm>

namespace System {

namespace {

struct OpenFlags {
    DWORD access;
    DWORD share;
    DWORD creation;
};

// Write modes take the file alone and writeShareRead lets readers in. writeNewTemporary asks for
// DELETE access and delete sharing, which discard needs. CREATE_ALWAYS truncates an existing file,
// while CREATE_NEW fails on one.
OpenFlags flagsOf(File::Mode mode)
{
    switch (mode) {
    case File::Mode::read:
        return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    case File::Mode::write:
        return {GENERIC_WRITE, 0, CREATE_ALWAYS};
    case File::Mode::writeShareRead:
        return {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS};
    case File::Mode::readShareWrite:
        return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
    case File::Mode::writeNew:
        return {GENERIC_WRITE, 0, CREATE_NEW};
    case File::Mode::writeNewTemporary:
        return {GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW};
    }
    return {0, 0, 0};
}

// CreateFileW's handle, owned at once; null when the open failed (the last error tells why).
KernelHandle openHandle(const std::wstring& path, const OpenFlags& flags)
{
    const HANDLE handle =
        ::CreateFileW(path.c_str(), flags.access, flags.share, nullptr, flags.creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Mapped to null because the handle is tested against null to mean nothing is open.
    return KernelHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// FindFirstFileW's handle, closed with FindClose.
class FindHandle {
public:
    // The first match is already in data after construction, so callers use a do-while loop and
    // call next only afterwards.
    FindHandle(const std::wstring& pattern, WIN32_FIND_DATAW& data) : handle_(::FindFirstFileW(pattern.c_str(), &data))
    {
    }
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::FindClose(handle_);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool next(WIN32_FIND_DATAW& data) { return ::FindNextFileW(handle_, &data) != FALSE; }

private:
    HANDLE handle_;
};

// Length of the text after the last "." of the name's file part; 0 when there is none.
size_t extensionLength(std::wstring_view name)
{
    // The file part is taken first so a dot in a folder name does not count: C:\v1.2\readme gives
    // 0, "a.html" gives 4 and "name." gives 0.
    const size_t separator = name.find_last_of(L'\\');
    const std::wstring_view file = separator == std::wstring_view::npos ? name : name.substr(separator + 1);
    const size_t dot = file.find_last_of(L'.');
    return dot == std::wstring_view::npos ? 0 : file.size() - dot - 1;
}

size_t patternExtensionLength(std::wstring_view pattern)
{
    const size_t length = extensionLength(pattern);
    // An extension that starts with '*' is a wildcard with no fixed length, so "*.*" gives 0 and
    // "*.bmp" gives 3.
    if (length == 0 || pattern[pattern.size() - length] == L'*') {
        return 0;
    }
    return length;
}

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

File::~File()
{
    close();
}

void File::open(const std::wstring& path, Mode mode)
{
    // Closed first so the old handle is released even when this open throws, and the handle stays
    // null on failure.
    close();
    const OpenFlags flags = flagsOf(mode);
    handle_ = openHandle(path, flags);
    if (!handle_) {
        // This exception is made only for its ERROR log of the CreateFileW failure; the thrown one
        // names the path.
        Exception::fromLastError("CreateFileW", "System::File::open");
        throw Exception::fromMessageFormat("System::File::open", "failed to open file.", L"%s", path.c_str());
    }
}

bool File::openIfExists(const std::wstring& path, Mode mode)
{
    close();
    const OpenFlags flags = flagsOf(mode);
    handle_ = openHandle(path, flags);
    if (handle_) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A missing file or folder is an expected case and returns false without logging. Any other
    // error, such as a sharing violation, throws with the system's text for that code.
    if (isMissing(error)) {
        return false;
    }
    Exception::fromLastError("CreateFileW", "System::File::open");
    throw Exception::fromMessageFormat("System::File::open", "failed to open file.", L"%s\n%s", path.c_str(),
                                       getErrorText(error).c_str());
}

void File::close()
{
    handle_.reset();
}

void File::seek(uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    // Offsets above INT64_MAX would turn negative in QuadPart (2^63 becomes INT64_MIN), so they
    // are refused as a negative seek.
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        ::SetLastError(ERROR_NEGATIVE_SEEK);
        throw Exception::fromLastError("SetFilePointerEx", "System::File::seek");
    }
    if (!::SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN)) {
        throw Exception::fromLastError("SetFilePointerEx", "System::File::seek");
    }
}

uint64_t File::getSize() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_.get(), &size)) {
        throw Exception::fromLastError("GetFileSizeEx", "System::File::getSize");
    }
    return static_cast<uint64_t>(size.QuadPart);
}

void File::readBlock(void* buffer, uint32_t size)
{
    DWORD done = 0;
    if (!::ReadFile(handle_.get(), buffer, size, &done, nullptr)) {
        throw Exception::fromLastError("ReadFile", "System::File::readBlock");
    }
    // A short read, as at the end of the file, counts as a failure.
    if (done != size) {
        throw Exception::fromWin32Error("System::File::readBlock", ERROR_READ_FAULT);
    }
}

std::string File::readAll()
{
    std::string content;
    char chunk[65536];
    // Reads from the current position in 64 KiB chunks until ReadFile reports zero bytes, which
    // for a synchronous handle means end of file.
    for (;;) {
        DWORD done = 0;
        if (!::ReadFile(handle_.get(), chunk, sizeof(chunk), &done, nullptr)) {
            throw Exception::fromLastError("ReadFile", "System::File::readAll");
        }
        if (done == 0) {
            return content;
        }
        content.append(chunk, done);
    }
}

void File::write(const void* buffer, uint32_t size)
{
    DWORD done = 0;
    if (!::WriteFile(handle_.get(), buffer, size, &done, nullptr)) {
        throw Exception::fromLastError("WriteFile", "System::File::write");
    }
    if (done != size) {
        throw Exception::fromWin32Error("System::File::write", ERROR_WRITE_FAULT);
    }
}

void File::flush()
{
    if (!::FlushFileBuffers(handle_.get())) {
        throw Exception::fromLastError("FlushFileBuffers", "System::File::flush");
    }
}

void File::discard()
{
    if (!handle_) {
        return;
    }
    // Emptied first: where the deletion cannot reach the file, no full-size copy stays behind.
    LARGE_INTEGER start{};
    if (::SetFilePointerEx(handle_.get(), start, nullptr, FILE_BEGIN)) {
        ::SetEndOfFile(handle_.get());
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // Marks the file for deletion, which happens when the handle is closed below if no other
    // handle is open. The mark needs DELETE access, and only writeNewTemporary requests it. A
    // failure here is only logged.
    if (!::SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        Exception::fromLastError("SetFileInformationByHandle", "System::File::discard");
    }
    close();
}

void File::createDirectory(const std::wstring& path)
{
    const int result = ::SHCreateDirectory(nullptr, path.c_str());
    // SHCreateDirectory also builds missing parent folders, and a folder that already exists
    // counts as success.
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS) {
        throw Exception::fromHResult("SHCreateDirectory", "System::File::createDirectory",
                                     Exception::hresultFromWin32(static_cast<DWORD>(result)));
    }
}

std::vector<File::FileInfo> File::getFileList(const std::wstring& pattern, std::wstring_view folder)
{
    std::vector<FileInfo> list;
    const std::wstring expanded = FileName::makeExpandedPath(pattern);
    WIN32_FIND_DATAW data;
    FindHandle find(expanded, data);
    if (!find.found()) {
        return list;
    }
    // Zero means a wildcard or missing extension, and such patterns return an empty list.
    const size_t wanted = patternExtensionLength(expanded);
    if (wanted == 0) {
        return list;
    }
    // FindFirstFileW reports bare names, so a given folder is put in front of each name.
    const std::wstring prefix = folder.empty() ? std::wstring() : FileName::makeExpandedPath(folder) + L"\\";
    do {
        // FindFirstFileW also matches short 8.3 names, so "*.htm" can return "page.html".
        // Requiring the same extension length (3 against 4) drops such a match. Folders are
        // skipped as well.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || extensionLength(data.cFileName) != wanted) {
            continue;
        }
        FileInfo info;
        info.name = FileName::makeExpandedPath(prefix + data.cFileName);
        // The two 32-bit halves join into 64-bit values. The write time stays in FILETIME units of
        // 100 ns since 1601.
        info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        info.lastWriteTime =
            (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        list.push_back(std::move(info));
    } while (find.next(data));
    return list;
}

std::vector<File::FileInfo> File::getFilePathList(const std::wstring& pattern)
{
    return getFileList(pattern, FileName::getDirectory(FileName::makeExpandedPath(pattern)));
}

std::vector<std::wstring> File::getDirectoryList(const std::wstring& pattern)
{
    std::vector<std::wstring> list;
    WIN32_FIND_DATAW data;
    FindHandle find(FileName::makeExpandedPath(pattern), data);
    if (!find.found()) {
        return list;
    }
    do {
        // Keeps only folders, and none whose name starts with '.', which drops "." and "..". The
        // names are returned without their directory.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && data.cFileName[0] != L'.') {
            list.push_back(FileName::makeExpandedPath(data.cFileName));
        }
    } while (find.next(data));
    return list;
}

std::vector<const File::FileInfo*> File::sortFileList(const std::vector<FileInfo>& list)
{
    std::vector<const FileInfo*> sorted;
    sorted.reserve(list.size());
    for (const FileInfo& info : list) {
        // The pointers point into list, so they stay valid only while list lives unchanged.
        sorted.push_back(&info);
    }
    // std::wstring's < compares code units, so upper case sorts before lower and "B.txt" comes
    // before "a.txt". The stable sort keeps equal names in listing order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FileInfo* a, const FileInfo* b) { return a->name < b->name; });
    return sorted;
}

std::wstring File::getErrorText(DWORD code)
{
    wchar_t buffer[512];
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                          buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    // FormatMessageW returns 0 on failure, which gives an empty text that becomes "error "
    // followed by the decimal code.
    std::wstring text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = L"error " + std::to_wstring(code);
    }
    return text;
}

} // namespace System
