/*
 * Converts frame rates between a rate/scale pair and a decimal, and converts comma lists of ints
 * to and from text. Both rate conversions prefer the [FrameRate] table from the settings, scanning
 * it through forEachFrameRate, which skips entries that don't parse. Without the settings service,
 * or without a matching entry, they fall back to plain arithmetic.
 */
#include "edit/FrameRate.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace Edit {

namespace {

bool readInt(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    // Parsing into long long lets values outside int be caught. Text after the digits makes the
    // read fail.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN ||
        parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool readDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Rejects empty text, overflow and non-finite results. Text after the number is not checked.
    return !text.empty() && end != text.c_str() && errno != ERANGE && std::isfinite(value);
}

// Calls f(decimal, rate, scale) for every [FrameRate] entry that reads, in file order, until it
// returns true.
void forEachFrameRate(const std::function<bool(double, int, int)>& f)
{
    const auto* settings = System::Singleton<Setting::SettingService>::find();
    if (!settings) {
        return;
    }
    for (const auto& entry : settings->system.frameRate.get().getValues()) {
        double decimal = 0.0;
        const std::string& text = entry.value.text;
        const size_t slash = text.find('/');
        int rate = 0;
        int scale = 1;
        // The key is the decimal and the value is "rate/scale", or "rate" alone with scale 1, as
        // in "29.97=30000/1001".
        if (!readDouble(entry.key, decimal) || !readInt(text.substr(0, slash), rate) ||
            (slash != std::string::npos && !readInt(text.substr(slash + 1), scale))) {
            continue;
        }
        if (f(decimal, rate, scale)) {
            return;
        }
    }
}

} // namespace

double frameRateToDouble(int rate, int scale)
{
    // A scale of 0 divides by 1. 30000/1001 with no table entry gives about 29.97003.
    double result = static_cast<double>(rate) / (scale == 0 ? 1 : scale);
    forEachFrameRate([&](double decimal, int r, int s) {
        if (r == rate && s == scale) {
            result = decimal;
            return true;
        }
        return false;
    });
    return result;
}

std::pair<int, int> doubleToFrameRate(double value)
{
    std::pair<int, int> result{0, 0};
    bool found = false;
    forEachFrameRate([&](double decimal, int r, int s) {
        // Exact equality is required, and the first matching entry in file order wins.
        if (decimal == value) {
            result = {r, s};
            found = true;
        }
        return found;
    });
    if (found) {
        return result;
    }
    // Six decimal places are kept, then trailing zeros are cut. 29.97 becomes 29970000/1000000,
    // reduced to 2997/100, and 24 becomes 24/1.
    long long rate = std::llround(value * 1000000.0);
    long long scale = 1000000;
    while (scale > 1 && rate % 10 == 0) {
        rate /= 10;
        scale /= 10;
    }
    return {static_cast<int>(std::clamp<long long>(rate, INT_MIN, INT_MAX)), static_cast<int>(scale)};
}

std::vector<int> stringToIntList(const std::wstring& text)
{
    std::vector<int> list;
    size_t begin = 0;
    // Using <= lets an empty trailing part be tried; it fails and ends the loop. "1,2," gives
    // {1,2}, and "1,x,3" gives {1}. Text after a number inside a part is not checked, so "1a"
    // reads as 1.
    while (begin <= text.size()) {
        const size_t comma = std::min(text.find(L',', begin), text.size());
        const std::wstring part = text.substr(begin, comma - begin);
        wchar_t* end = nullptr;
        errno = 0;
        const long long value = std::wcstoll(part.c_str(), &end, 10);
        if (part.empty() || end == part.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
            break;
        }
        list.push_back(static_cast<int>(value));
        begin = comma + 1;
    }
    return list;
}

std::wstring intListToString(const std::vector<int>& list)
{
    std::wstring text;
    for (size_t i = 0; i < list.size(); ++i) {
        // Items are joined with "," and no spaces, the form stringToIntList reads back.
        text += (i ? L"," : L"") + std::to_wstring(list[i]);
    }
    return text;
}

} // namespace Edit
