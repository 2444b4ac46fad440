#include "edit/CameraView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Edit {

std::string CameraView::toString() const
{
    if (values == defaults) {
        return {};
    }
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%f", values[i]);
        text += (i ? "," : "") + std::string(buffer);
    }
    return text;
}

bool CameraView::fromString(const std::string& text)
{
    std::array<double, 6> parsed{};
    size_t count = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t comma = std::min(text.find(',', begin), text.size());
        const std::string part = text.substr(begin, comma - begin);
        if (count == parsed.size()) {
            return false;
        }
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(part.c_str(), &end);
        if (part.empty() || end == part.c_str() || errno == ERANGE || !std::isfinite(value)) {
            return false;
        }
        parsed[count++] = value;
        begin = comma + 1;
    }
    if (count != parsed.size()) {
        return false;
    }
    values = parsed;
    return true;
}

} // namespace Edit
