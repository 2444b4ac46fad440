#include "system/NumberParse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace System {

namespace {

long long toLongLong(const char* text, char** end)
{
    return std::strtoll(text, end, 10);
}

long long toLongLong(const wchar_t* text, wchar_t** end)
{
    return std::wcstoll(text, end, 10);
}

double toDouble(const char* text, char** end)
{
    return std::strtod(text, end);
}

double toDouble(const wchar_t* text, wchar_t** end)
{
    return std::wcstod(text, end);
}

// The C functions read up to the first NUL, as the standard conversions of a string always did.
template <typename Char> NumberResult<int> leadingInt(std::basic_string_view<Char> text)
{
    const std::basic_string<Char> buffer(text);
    Char* end = nullptr;
    errno = 0;
    const long long value = toLongLong(buffer.c_str(), &end);
    if (end == buffer.c_str()) {
        return {0, NumberError::noNumber};
    }
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return {0, NumberError::outOfRange};
    }
    return {static_cast<int>(value), NumberError::none};
}

template <typename Char> NumberResult<double> leadingDouble(std::basic_string_view<Char> text)
{
    const std::basic_string<Char> buffer(text);
    Char* end = nullptr;
    errno = 0;
    const double value = toDouble(buffer.c_str(), &end);
    if (end == buffer.c_str()) {
        return {0.0, NumberError::noNumber};
    }
    if (errno == ERANGE) {
        return {value, NumberError::outOfRange};
    }
    return {value, NumberError::none};
}

} // namespace

NumberResult<int> parseLeadingInt(std::string_view text)
{
    return leadingInt(text);
}

NumberResult<int> parseLeadingInt(std::wstring_view text)
{
    return leadingInt(text);
}

NumberResult<double> parseLeadingDouble(std::string_view text)
{
    return leadingDouble(text);
}

NumberResult<double> parseLeadingDouble(std::wstring_view text)
{
    return leadingDouble(text);
}

} // namespace System
