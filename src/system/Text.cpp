#include "system/Text.h"

#include <windows.h>

#include <cstdio>

namespace System {

namespace {

std::wstring toWide(UINT codePage, std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring result(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string toNarrow(UINT codePage, std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length =
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

} // namespace

std::wstring utf8ToWide(std::string_view text)
{
    return toWide(CP_UTF8, text);
}

std::string wideToUtf8(std::wstring_view text)
{
    return toNarrow(CP_UTF8, text);
}

std::wstring ansiToWide(std::string_view text)
{
    return toWide(CP_ACP, text);
}

std::string wideToAnsi(std::wstring_view text)
{
    return toNarrow(CP_ACP, text);
}

std::wstring formatWideString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = formatWideStringV(format, args);
    va_end(args);
    return result;
}

std::wstring formatWideStringV(const wchar_t* format, va_list args)
{
    // The CRT's own formatter, not mingw's C99 one: our wide formats use "%s" for wide strings.
    wchar_t buffer[1024];
    // At most 1023 characters are written; a cut result is not terminated by the CRT.
    ::_vsnwprintf(buffer, 1023, format, args);
    buffer[1023] = L'\0';
    return buffer;
}

} // namespace System
