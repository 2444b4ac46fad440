#include "plugin/output/ReplacedFile.h"

#include "system/AtomicFileWriter.h"
#include "system/Exception.h"

#include <windows.h>

namespace Plugin {

void checkReplaceable(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw System::Exception::fromMessageFormat("Plugin::checkReplaceable", "the file is read-only.", L"%s",
                                                   path.c_str());
    }
}

ReplacedFile::ReplacedFile(std::wstring target)
    : target_(std::move(target)), temporary_(System::AtomicFileWriter::findTemporaryPath(target_))
{
    checkReplaceable(target_);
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
    committed_ = true;
}

} // namespace Plugin
