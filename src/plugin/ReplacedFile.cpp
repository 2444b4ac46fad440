/*
 * Pairs a target file with a temporary path found from it; commit() replaces the target with that
 * file, and destruction without commit deletes it.
 */
#include "plugin/ReplacedFile.h"

#include "system/AtomicFileWriter.h"

#include <windows.h>

namespace Plugin {

ReplacedFile::ReplacedFile(std::wstring target)
    : target_(std::move(target)), temporary_(System::AtomicFileWriter::findTemporaryPath(target_))
{
}

ReplacedFile::~ReplacedFile()
{
    if (!committed_) {
        ::DeleteFileW(temporary_.c_str());
    }
}

void ReplacedFile::commit()
{
    System::AtomicFileWriter::replaceFile(temporary_, target_);
    // Set only after replaceFile returns, so a throwing replace still leaves the temporary file to
    // be deleted.
    committed_ = true;
}

} // namespace Plugin
