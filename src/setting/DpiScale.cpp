/*
 * Turns style.conf numbers into DPI-scaled ones. parseInt reads the integer, scaleSize scales it,
 * and the two entry functions rebuild the text around it.
 */
#include "setting/DpiScale.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Setting::DpiScale {

std::optional<int> parseInt(std::string_view text)
{
    // strtol needs a terminated string, which a string_view does not promise. errno is cleared so
    // that only this call's ERANGE counts.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (end == copy.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int scaleSize(int value, float scale)
{
    const double scaled = std::round(static_cast<double>(value) * scale); // halves away from zero
    // E.g. 15 at 1.25 gives 19, and 2 at 1.25 gives 3. A value of 0 or below gives 1, and the
    // upper clamp keeps the cast in range.
    return static_cast<int>(std::clamp(scaled, 1.0, static_cast<double>(INT_MAX)));
}

std::string scaleLayoutEntry(const std::string& text, float scale)
{
    const std::optional<int> value = parseInt(text);
    return value ? std::to_string(scaleSize(*value, scale)) : text;
}

std::string scaleFontEntry(const std::string& text, float scale)
{
    const size_t comma = text.find(',');
    const std::optional<int> size = parseInt(std::string_view(text).substr(0, comma));
    if (!size) {
        return text;
    }
    std::string result = std::to_string(scaleSize(*size, scale));
    if (comma != std::string::npos) {
        const size_t next = text.find(',', comma + 1);
        // Keeps the comma and the family up to the next comma: "12,Family,x" at 1.5 becomes
        // "18,Family".
        result += text.substr(comma, next == std::string::npos ? std::string::npos : next - comma);
    }
    return result;
}

bool isLayoutCount(std::string_view key)
{
    return key == "ExplorerWindowNum";
}

} // namespace Setting::DpiScale
