/*
 * Writes through a temporary file that is then renamed over the target. The constructor picks a
 * free temporary name and creates the file. write gathers bytes in a string that is flushed to the
 * file once it reaches 64 KB, and commit flushes, closes and renames. committed_ tells the
 * destructor whether the temporary file must still be deleted.
 */
#include "system/AtomicFileWriter.h"

#include "system/Exception.h"

#include <windows.h>

#include <cassert>

namespace System {

namespace {

constexpr size_t bufferLimit = 64 * 1024;

bool exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

std::wstring AtomicFileWriter::findTemporaryPath(const std::wstring& path)
{
    std::wstring candidate = path + L".tmp";
    // Tries "<path>.1.tmp" through "<path>.999.tmp". If all are taken, the last name is returned
    // and the writeNew open fails on it.
    for (unsigned n = 1; exists(candidate) && n < 1000; ++n) {
        candidate = path + L"." + std::to_wstring(n) + L".tmp";
    }
    return candidate;
}

// path_ is declared before temporaryPath_, so it is set first and still holds the path after the
// parameter is moved from.
AtomicFileWriter::AtomicFileWriter(std::wstring path) : path_(std::move(path)), temporaryPath_(findTemporaryPath(path_))
{
    // Created new, never replaced: a file that appeared meanwhile makes the open fail instead.
    file_.open(temporaryPath_, File::Mode::writeNew);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_) {
        // Closed first so that DeleteFileW meets no open handle of this writer.
        file_.close();
        ::DeleteFileW(temporaryPath_.c_str());
    }
}

void AtomicFileWriter::write(std::string_view bytes)
{
    assert(!committed_);
    buffer_.append(bytes);
    // For example, eight writes of 8 KB reach 65536 bytes and flush on the eighth.
    if (buffer_.size() >= bufferLimit) {
        flushBuffer();
    }
}

void AtomicFileWriter::flushBuffer()
{
    file_.write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    buffer_.clear();
}

void AtomicFileWriter::commit()
{
    assert(!committed_);
    flushBuffer();
    file_.flush();
    file_.close();
    replaceFile(temporaryPath_, path_);
    // Set only after the rename succeeds, so a throw from any step above leaves the temporary file
    // for the destructor to delete.
    committed_ = true;
}

void AtomicFileWriter::replaceFile(const std::wstring& temporaryPath, const std::wstring& path)
{
    if (!::MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read at once, before other calls can overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        Exception::fromLastError("MoveFileExW", "System::AtomicFileWriter::commit");
        throw Exception::fromMessageFormat("System::AtomicFileWriter::commit", "failed to replace file.", L"%s\n%s",
                                           path.c_str(), File::getErrorText(error).c_str());
    }
}

} // namespace System
