#pragma once

#include "system/File.h"

#include <string>
#include <string_view>

namespace System {

// Writes a file so that readers only ever see the old or the complete new content: the bytes go
// to a new temporary file beside the target ("<path>.tmp", numbered when that name is taken),
// and commit() flushes it and renames it over the target in one step. Destroyed without commit() (an exception on the
// way), the temporary file is removed and the target stays as it was. Used by one thread at a time.
class AtomicFileWriter {
public:
    // Creates the temporary file; throws the error of File::open.
    explicit AtomicFileWriter(std::wstring path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Flushes to disk and replaces the target; throws when the file cannot be replaced.
    void commit();

    const std::wstring& getPath() const { return path_; }

    // "<path>.tmp", or "<path>.<n>.tmp" when a file of that name is there already: it may be the
    // user's own, and a writer only ever removes or renames the file it created.
    static std::wstring findTemporaryPath(const std::wstring& path);
    // Renames a written temporary file over the target in one step (also for writers that make
    // the temporary file themselves); throws "failed to replace file." naming the target.
    static void replaceFile(const std::wstring& temporaryPath, const std::wstring& path);

private:
    void flushBuffer();

    std::wstring path_;
    std::wstring temporaryPath_;
    File file_;
    std::string buffer_;
    bool committed_ = false;
};

} // namespace System
