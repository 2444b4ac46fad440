#pragma once

#include "media/FileByteSource.h"
#include "system/Exception.h"
#include "system/File.h"

#include <string>

namespace Plugin {

// Runs a file parser over the file at path; a file it finds unusable throws its error with the
// path as note.
template <typename Parse> auto parseMediaFile(const std::wstring& path, Parse parse)
{
    System::File file;
    file.open(path, System::File::Mode::read);
    Media::FileByteSource source(file);
    auto info = parse(source);
    if (info.error != nullptr) {
        throw System::Exception::fromMessageFormat(info.errorPlace, info.error, L"%s", path.c_str());
    }
    return info;
}

} // namespace Plugin
