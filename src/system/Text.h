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
// Text of a fixed code page (932 for legacy files), whatever the process's ANSI code page is.
std::wstring codePageToWide(unsigned codePage, std::string_view text);

// Wide formats follow the Windows convention: "%s" takes a wide string, "%hs" a narrow one.
// The result is cut at 1023 characters.
std::wstring formatWideString(const wchar_t* format, ...);
std::wstring formatWideStringV(const wchar_t* format, va_list args);

// Natural order for names shown to the user: case, width, kana type and symbols ignored,
// digit runs compared by value ("file2" before "file10"). -1, 0 or 1; 0 when the system
// cannot compare.
int compareLogical(std::wstring_view a, std::wstring_view b);

// Replaces every occurrence left to right; the scan resumes after each inserted text, so a
// replacement containing the search text is not replaced again. The search text is not empty.
void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement);
// Replaces each "{name}" (the first "}" after at least one character, no line break inside)
// with the callback's text for the name. Inserted texts are never searched again.
void replaceBraceVariable(std::wstring& text, const std::function<std::wstring(const std::wstring& name)>& callback);

// Every split yields the piece after the last separator: "" gives one empty piece, a trailing
// separator a trailing empty piece.
std::vector<std::string> splitByComma(std::string_view text);
std::vector<std::string> splitString(std::string_view text, char separator);
std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t separator);
// The position after the line end at `at` (CR LF, lone CR or lone LF), or `at` itself.
size_t skipLineEnd(std::string_view text, size_t at);

// The value of one hexadecimal digit, or -1 for any other character.
int hexDigit(char c);
// The initial text, then the separator and the element for each element (so the separator
// also stands before the first one).
std::wstring joinWideString(const std::vector<std::wstring>& list, std::wstring_view initial, wchar_t separator);

// Only U+0020 counts as a space.
void trimSpace(std::wstring& text);
// Only for texts with a ".": drops trailing "0"s, then a trailing "." ("1.500" -> "1.5").
void trimDecimalZero(std::string& text);
// "%f" without the needless zeros: 1.5 -> "1.5", 2 -> "2", -0.0000001 -> "-0".
std::wstring toNumberString(double value);

// Time codes of a position in seconds, the fraction cut (not rounded); hours are unbounded.
// "[-]hh:mm:ss"
std::wstring formatTimeSecond(double seconds);
// "[-]hh:mm:ss.cc"
std::wstring formatTimeCentisecond(double seconds);

} // namespace System
