#include "system/File.h"

#include "system/Log.h"

#include <windows.h>

#include <climits>

namespace System {

namespace {

// Bytes to UTF-16 in the code page; false when flags reject the bytes.
bool convert(UINT codePage, DWORD flags, const std::string& bytes, std::wstring& text)
{
    text.clear();
    if (bytes.empty()) {
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    text.resize(static_cast<size_t>(length));
    return ::MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length) == length;
}

} // namespace

bool File::readTextFile(const std::wstring& path, std::wstring& text)
{
    std::string bytes;
    try {
        File file;
        file.open(path, Mode::read);
        // The size is checked first so that a huge file is refused before it is read.
        if (file.getSize() > maxTextFile) {
            Log::warnW("System::File::readTextFile", L"text file too large [%s]", path.c_str());
            return false;
        }
        bytes = file.readAll();
    } catch (const std::exception&) {
        return false;
    }
    if (bytes.size() > maxTextFile) {
        return false;
    }
    if (convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, text)) {
        return true;
    }
    return convert(CP_ACP, 0, bytes, text);
}

} // namespace System
