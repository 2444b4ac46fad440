/*
 * Creates a writer's file under a temporary name after refusing read-only targets. commit flushes
 * it, renames it over the target and closes it; a ReplacedFile destroyed uncommitted discards the
 * temporary file instead.
 */
#include "plugin/output/ReplacedFile.h"

#include "system/AtomicFileWriter.h"
#include "system/Exception.h"

#include <windows.h>

namespace Plugin {

void checkReplaceable(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A missing target (INVALID_FILE_ATTRIBUTES) passes, so new files can be made.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw System::Exception::fromMessageFormat("Plugin::checkReplaceable", "the file is read-only.", L"%s",
                                                   path.c_str());
    }
}

ReplacedFile::ReplacedFile(std::wstring target)
    : target_(std::move(target)), temporary_(System::AtomicFileWriter::findTemporaryPath(target_))
{
    checkReplaceable(target_);
    file_.open(temporary_, System::File::Mode::writeNewTemporary);
}

ReplacedFile::~ReplacedFile()
{
    if (!committed_) {
        file_.discard();
    }
}

void ReplacedFile::commit()
{
    file_.flush();
    // Renamed while still open: a rename that fails leaves the handle to delete the file by.
    System::AtomicFileWriter::replaceFile(temporary_, target_);
    // Set only once the rename has returned, so a throwing replaceFile leaves the destructor to
    // discard the temporary file.
    committed_ = true;
    file_.close();
}

} // namespace Plugin
