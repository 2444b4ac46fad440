#pragma once

#include <string_view>

// The leading number of a text as the C library reads it: blanks, a sign and the digits, the rest
// ignored ("12px" is 12). A result instead of an exception, for texts from files, scripts and
// edit boxes that may hold anything.
namespace System {

enum class NumberError {
    none,
    noNumber,   // no digits where the number starts
    outOfRange, // digits, but beyond the type (for doubles also too small to keep)
};

template <typename T> struct NumberResult {
    // Out of range: 0 for ints, what the C function gave for doubles (infinite, or tiny).
    T value{};
    NumberError error = NumberError::noNumber;

    bool ok() const { return error == NumberError::none; }
};

// In the int range; as strtoll or wcstoll read it, base 10.
NumberResult<int> parseLeadingInt(std::string_view text);
NumberResult<int> parseLeadingInt(std::wstring_view text);
// The same in the long long range: strtoll's own.
NumberResult<long long> parseLeadingInt64(std::string_view text);
// As strtod or wcstod read it: "nan" and "inf" are numbers here, callers that must not store them
// check isfinite.
NumberResult<double> parseLeadingDouble(std::string_view text);
NumberResult<double> parseLeadingDouble(std::wstring_view text);
// As strtof or wcstof read it, with the same range report.
NumberResult<float> parseLeadingFloat(std::string_view text);
NumberResult<float> parseLeadingFloat(std::wstring_view text);

} // namespace System
