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

// "<path>.tmp", or "<path>.<n>.tmp" when a file of that name is there already: it may be the
// user's own, and the writer only ever removes or renames the file it created.
std::wstring findTemporaryPath(const std::wstring& path)
{
    std::wstring candidate = path + L".tmp";
    for (unsigned n = 1; exists(candidate) && n < 1000; ++n) {
        candidate = path + L"." + std::to_wstring(n) + L".tmp";
    }
    return candidate;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::wstring path) : path_(std::move(path)), temporaryPath_(findTemporaryPath(path_))
{
    // Created new, never replaced: a file that appeared meanwhile makes the open fail instead.
    file_.open(temporaryPath_, File::Mode::writeNew);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_) {
        file_.close();
        ::DeleteFileW(temporaryPath_.c_str());
    }
}

void AtomicFileWriter::write(std::string_view bytes)
{
    assert(!committed_);
    buffer_.append(bytes);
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
    if (!::MoveFileExW(temporaryPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        Exception::fromLastError("MoveFileExW", "System::AtomicFileWriter::commit");
        throw Exception::fromMessageFormat("System::AtomicFileWriter::commit", "failed to replace file.", L"%s\n%s",
                                           path_.c_str(), File::getErrorText(error).c_str());
    }
    committed_ = true;
}

} // namespace System
