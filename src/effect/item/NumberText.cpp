/*
 * Wraps the System leading-number parsers with the error texts of the standard stoi and stod. It
 * also provides a clamped rounding, a trimmer for decimal texts, and a plain splitter on one
 * separator character.
 */
#include "effect/item/NumberText.h"

#include "system/Exception.h"
#include "system/NumberParse.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace Effect {

int parseInt(std::string_view text)
{
    const System::NumberResult<int> parsed = System::parseLeadingInt(text);
    if (parsed.error == System::NumberError::noNumber) {
        throw System::Exception::fromText("invalid stoi argument");
    }
    if (parsed.error == System::NumberError::outOfRange) {
        throw System::Exception::fromText("stoi argument out of range");
    }
    return parsed.value;
}

std::optional<int> tryParseInt(std::string_view text)
{
    const System::NumberResult<int> parsed = System::parseLeadingInt(text);
    // Any error, whether no number or out of range, gives nullopt.
    return parsed.ok() ? std::optional<int>(parsed.value) : std::nullopt;
}

double parseDouble(std::string_view text)
{
    const System::NumberResult<double> parsed = System::parseLeadingDouble(text);
    // An overflow gives infinity: no number, as it always was.
    if (parsed.error == System::NumberError::noNumber || !std::isfinite(parsed.value)) {
        throw System::Exception::fromText("invalid stod argument");
    }
    if (parsed.error == System::NumberError::outOfRange) {
        throw System::Exception::fromText("stod argument out of range");
    }
    return parsed.value;
}

int roundToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Both bounds are checked before lround, whose result is unspecified out of range. For
    // example, 3e9 gives INT_MAX and -2.5 gives -3.
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(std::lround(value));
}

std::string formatDecimal(double value)
{
    char buffer[512];
    // 512 bytes hold "%f" of any double. The largest finite value needs 309 digits, a sign, a
    // point and six decimals.
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    std::string text = buffer;
    // Only texts with a point are trimmed, so "100.000000" becomes "100" and not "1", and
    // "-1.250000" becomes "-1.25".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::vector<std::string> splitText(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    // Each separator ends a piece, so "a,,b" gives three pieces with an empty middle, and "a,"
    // gives "a" and "".
    for (;;) {
        const size_t found = text.find(separator, begin);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, found - begin));
        begin = found + 1;
    }
}

} // namespace Effect
