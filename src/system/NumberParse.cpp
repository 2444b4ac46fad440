/*
 * Reads a number from the start of narrow or wide text and reports whether it found none, found
 * one out of range, or succeeded. The toLongLong and toReal overloads pick the C conversion for
 * the character type, so leadingInt and leadingReal serve both widths.
 */
#include "system/NumberParse.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <limits>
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

void toReal(const char* text, char** end, double& value)
{
    value = std::strtod(text, end);
}

void toReal(const wchar_t* text, wchar_t** end, double& value)
{
    value = std::wcstod(text, end);
}

void toReal(const char* text, char** end, float& value)
{
    value = std::strtof(text, end);
}

void toReal(const wchar_t* text, wchar_t** end, float& value)
{
    value = std::wcstof(text, end);
}

// The C functions read up to the first NUL, as the standard conversions of a string always did.
template <typename Int, typename Char> NumberResult<Int> leadingInt(std::basic_string_view<Char> text)
{
    // The text is copied into a string because the C functions need a NUL-terminated buffer, and a
    // view need not end in one.
    const std::basic_string<Char> buffer(text);
    Char* end = nullptr;
    errno = 0;
    const long long value = toLongLong(buffer.c_str(), &end);
    if (end == buffer.c_str()) {
        return {0, NumberError::noNumber};
    }
    bool outside = errno == ERANGE;
    // long long gets no extra check, since strtoll's ERANGE covers it. For int, "3000000000"
    // parses but lies outside int, so it gives 0 with outOfRange.
    if constexpr (sizeof(Int) < sizeof(long long)) {
        outside = outside || value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max();
    }
    if (outside) {
        return {0, NumberError::outOfRange};
    }
    return {static_cast<Int>(value), NumberError::none};
}

template <typename Real, typename Char> NumberResult<Real> leadingReal(std::basic_string_view<Char> text)
{
    const std::basic_string<Char> buffer(text);
    Char* end = nullptr;
    errno = 0;
    Real value = 0;
    toReal(buffer.c_str(), &end, value);
    if (end == buffer.c_str()) {
        return {0, NumberError::noNumber};
    }
    // Unlike the integer case, the value strtod or strtof produced is returned along with the
    // out-of-range error.
    if (errno == ERANGE) {
        return {value, NumberError::outOfRange};
    }
    return {value, NumberError::none};
}

} // namespace

NumberResult<int> parseLeadingInt(std::string_view text)
{
    return leadingInt<int>(text);
}

NumberResult<int> parseLeadingInt(std::wstring_view text)
{
    return leadingInt<int>(text);
}

NumberResult<long long> parseLeadingInt64(std::string_view text)
{
    return leadingInt<long long>(text);
}

NumberResult<double> parseLeadingDouble(std::string_view text)
{
    return leadingReal<double>(text);
}

NumberResult<double> parseLeadingDouble(std::wstring_view text)
{
    return leadingReal<double>(text);
}

NumberResult<float> parseLeadingFloat(std::string_view text)
{
    return leadingReal<float>(text);
}

NumberResult<float> parseLeadingFloat(std::wstring_view text)
{
    return leadingReal<float>(text);
}

} // namespace System
