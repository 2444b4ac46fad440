/*
 * Converts text between UTF-16 and byte encodings, splits, joins, trims and substitutes inside
 * strings, compares names in natural order and formats numbers and time codes. Each conversion
 * runs the system call twice: once with no buffer to measure, then again into a string of that
 * length. Both time formatters go through splitTime, which clamps the value and breaks it into
 * sign, hours, minutes, seconds and hundredths.
 */
#include "system/Text.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace System {

namespace {

// Empty input returns at once without calling the system, and a measured length of zero or less
// also gives the empty string; the second call writes into exactly the measured length.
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

// Each separator closes one piece, and the text after the last one is always added: "a,,b" gives
// "a", "", "b", and "a," gives "a", "".
template <typename String, typename View, typename Char> std::vector<String> split(View text, Char separator)
{
    std::vector<String> pieces;
    size_t begin = 0;
    for (size_t at = text.find(separator); at != View::npos; at = text.find(separator, begin)) {
        pieces.emplace_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
    pieces.emplace_back(text.substr(begin));
    return pieces;
}

// The line terminators that "." of a regular expression does not match.
bool isLineTerminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == L'\u2028' || c == L'\u2029';
}

// Finds the end ("}") of a "{name}" whose "{" is at `open`, or npos.
size_t findBraceEnd(const std::wstring& text, size_t open)
{
    // The "}" directly after the "{" is skipped rather than accepted, so "{}x}" yields the name
    // "}x"; a "{" inside is part of the name, so "{a{b}" yields "a{b". A line terminator before
    // any "}" gives npos.
    for (size_t at = open + 1; at < text.size() && !isLineTerminator(text[at]); ++at) {
        if (text[at] == L'}' && at > open + 1) {
            return at;
        }
    }
    return std::wstring::npos;
}

// The system locale by its own name: Wine rejects LOCALE_NAME_SYSTEM_DEFAULT, which means the same.
const wchar_t* systemLocaleName()
{
    // Looked up once, on first use; when the lookup fails, the pseudo-name is used after all.
    static const std::wstring name = [] {
        wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
        if (::GetSystemDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH) > 0) {
            return std::wstring(buffer);
        }
        return std::wstring(LOCALE_NAME_SYSTEM_DEFAULT);
    }();
    return name.c_str();
}

std::wstring asciiToWide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Whole seconds and hundredths of |seconds|; absurd values are clamped so the maths stays in range.
struct TimeParts {
    const char* sign;
    int64_t hours;
    int minutes;
    int seconds;
    int hundredths;
};

TimeParts splitTime(double value)
{
    // The limit keeps magnitude * 100 (at most 1e17) inside int64_t. NaN becomes 0 with no sign,
    // since NaN < 0 is false, and -0.0 gets no sign either. Example: 3725.678 gives whole 3725,
    // hours 1, minutes 2, seconds 5, and hundredths 372567 % 100 = 67.
    constexpr double limit = 1e15;
    const char* sign = value < 0 ? "-" : "";
    double magnitude = std::isnan(value) ? 0.0 : std::fabs(value);
    magnitude = magnitude > limit ? limit : magnitude;
    const auto whole = static_cast<int64_t>(magnitude);
    const auto hundredths = static_cast<int>(static_cast<int64_t>(magnitude * 100.0) % 100);
    return {sign, whole / 3600, static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60), hundredths};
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

std::wstring codePageToWide(unsigned codePage, std::string_view text)
{
    return toWide(codePage, text);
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

int compareLogical(std::wstring_view a, std::wstring_view b)
{
    constexpr DWORD flags =
        NORM_IGNORECASE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_DIGITSASNUMBERS;
    // An empty view may have no data pointer, which the system refuses.
    const int result =
        ::CompareStringEx(systemLocaleName(), flags, a.empty() ? L"" : a.data(), static_cast<int>(a.size()),
                          b.empty() ? L"" : b.data(), static_cast<int>(b.size()), nullptr, nullptr, 0);
    switch (result) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    default:
        return 0;
    }
}

void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement)
{
    // The next search starts right after the inserted text: replacing "a" with "ab" in "aa" gives
    // "aba" and then, from index 2, "abab".
    for (size_t at = text.find(search); at != std::wstring::npos; at = text.find(search, at + replacement.size())) {
        text.replace(at, search.size(), replacement);
    }
}

void replaceBraceVariable(std::wstring& text, const std::function<std::wstring(const std::wstring& name)>& callback)
{
    std::wstring result;
    size_t copied = 0;
    // After a replacement the loop sets open to close, so the next search starts past the "}";
    // after an unmatched "{" it resumes at the next character and leaves that "{" in place.
    for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{', open + 1)) {
        const size_t close = findBraceEnd(text, open);
        if (close == std::wstring::npos) {
            continue;
        }
        result.append(text, copied, open - copied);
        result += callback(text.substr(open + 1, close - open - 1));
        copied = close + 1;
        open = close;
    }
    // copied is at least 2 after any replacement, so zero means none was made and the text is left
    // as it was.
    if (copied != 0) {
        result.append(text, copied);
        text = std::move(result);
    }
}

std::vector<std::string> splitByComma(std::string_view text)
{
    return splitString(text, ',');
}

size_t skipLineEnd(std::string_view text, size_t at)
{
    // CR LF counts as one line end, LF CR does not: at "\n\r" the result is at + 1.
    if (at < text.size() && text[at] == '\r') {
        ++at;
        if (at < text.size() && text[at] == '\n') {
            ++at;
        }
    } else if (at < text.size() && text[at] == '\n') {
        ++at;
    }
    return at;
}

std::vector<std::string> splitString(std::string_view text, char separator)
{
    return split<std::string>(text, separator);
}

std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t separator)
{
    return split<std::wstring>(text, separator);
}

std::wstring joinWideString(const std::vector<std::wstring>& list, std::wstring_view initial, wchar_t separator)
{
    std::wstring result(initial);
    for (const std::wstring& element : list) {
        result += separator;
        result += element;
    }
    return result;
}

void trimSpace(std::wstring& text)
{
    // All spaces, or empty, clears the text. The tail is erased before the head so that first
    // still indexes the same character: "  a b  " becomes "a b".
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(L' ') + 1);
    text.erase(0, first);
}

void trimDecimalZero(std::string& text)
{
    // Without this check an integer text would lose real digits: "100" would become "1". With it,
    // "0.000" becomes "0." and then "0".
    if (text.find('.') == std::string::npos) {
        return;
    }
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
}

std::wstring toNumberString(double value)
{
    // Measures with a null buffer, then formats into a string of that length; size() + 1 lets the
    // terminating null land just past the last character. "%f" gives six decimals, so 1.5 is
    // "1.500000" before the trim, while "inf" has no "." and stays as it is.
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    trimDecimalZero(text);
    return asciiToWide(text);
}

std::wstring formatTimeSecond(double seconds)
{
    const TimeParts time = splitTime(seconds);
    char text[40];
    // %02 is only a minimum width, so hours past 99 print in full; 40 bytes hold the widest output
    // of the clamped range, about 22 characters.
    std::snprintf(text, sizeof(text), "%s%02lld:%02d:%02d", time.sign, static_cast<long long>(time.hours), time.minutes,
                  time.seconds);
    return asciiToWide(text);
}

std::wstring formatTimeCentisecond(double seconds)
{
    const TimeParts time = splitTime(seconds);
    char text[40];
    std::snprintf(text, sizeof(text), "%s%02lld:%02d:%02d.%02d", time.sign, static_cast<long long>(time.hours),
                  time.minutes, time.seconds, time.hundredths);
    return asciiToWide(text);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace System
