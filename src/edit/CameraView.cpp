/*
 * Converts the six camera numbers to and from the comma-separated text that project files store,
 * writing nothing for the default view.
 */
#include "edit/CameraView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Edit {

std::string CameraView::toString() const
{
    // Exact comparison: any value off its default, however slightly, writes all six numbers.
    if (values == defaults) {
        return {};
    }
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        char buffer[64];
        // "%f" keeps six decimals, so reading the text back can differ from the stored double
        // beyond that.
        std::snprintf(buffer, sizeof(buffer), "%f", values[i]);
        text += (i ? "," : "") + std::string(buffer);
    }
    return text;
}

bool CameraView::fromString(const std::string& text)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    // Collects at most seven parts, which is enough to tell six from more. Empty text gives one
    // empty part; "1,2,3,4,5," gives six parts, the last one empty.
    while (begin <= text.size() && parts.size() <= values.size()) {
        const size_t comma = std::min(text.find(',', begin), text.size());
        parts.push_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    if (parts.size() != values.size()) {
        return false;
    }
    // Stored projects rely on a bad part ending the reading there, with the parts before it kept.
    for (size_t i = 0; i < parts.size(); ++i) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(parts[i].c_str(), &end);
        // An empty part, a part with no digits, an overflow, or an infinite or NaN value stops the
        // loop, leaving that value and all later ones unchanged.
        if (parts[i].empty() || end == parts[i].c_str() || errno == ERANGE || !std::isfinite(value)) {
            break;
        }
        values[i] = value;
    }
    return true;
}

} // namespace Edit
