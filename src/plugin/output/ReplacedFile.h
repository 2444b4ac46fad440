#pragma once

#include "system/File.h"

#include <string>

namespace Plugin {

// Throws "the file is read-only." for a read-only file: Windows refuses to replace one, which
// Wine's rename does not, so the writers check it themselves.
void checkReplaceable(const std::wstring& path);

// A file that a writer makes under a temporary name beside its target ("<target>.tmp", or
// numbered when that is taken): commit() puts it in the target's place in one step; without
// it the temporary file goes, through its handle wherever it was moved, and the target stays as
// it was. One thread at a time.
class ReplacedFile {
public:
    // Checks that the target may be replaced and creates the temporary file; throws the error
    // of System::File::open.
    explicit ReplacedFile(std::wstring target);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // What the writer writes to, open until commit().
    System::File& getFile() { return file_; }
    const std::wstring& getPath() const { return temporary_; }
    const std::wstring& getTarget() const { return target_; }
    // Flushes and renames; throws "failed to replace file." naming the target.
    void commit();

private:
    std::wstring target_;
    std::wstring temporary_;
    System::File file_;
    bool committed_ = false;
};

} // namespace Plugin
