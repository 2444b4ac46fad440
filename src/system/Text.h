#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the whole program: UTF-16 in memory, UTF-8 in our own files, the
// ANSI code page in log lines, error texts and legacy files.
namespace System {

// Invalid sequences become U+FFFD; a failed conversion gives the empty string.
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);
// Characters the ANSI code page lacks become its default character.
std::wstring ansiToWide(std::string_view text);
std::string wideToAnsi(std::wstring_view text);

// Wide formats follow the Windows convention: "%s" takes a wide string, "%hs" a narrow one.
// The result is cut at 1023 characters.
std::wstring formatWideString(const wchar_t* format, ...);
std::wstring formatWideStringV(const wchar_t* format, va_list args);

} // namespace System
