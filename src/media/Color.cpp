#include "media/Color.h"

#include "system/Exception.h"

#include <d2d1.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cwctype>
#include <optional>

namespace Media {

static_assert(sizeof(RGBF) == sizeof(D2D1_COLOR_F) && offsetof(RGBF, a) == offsetof(D2D1_COLOR_F, a));

namespace {

const char* const invalidText = "RGB argument is invalid.";

// The span between the first and the last space-free character; only ' ' counts as blank.
template <typename Char> std::basic_string_view<Char> trimBlanks(std::basic_string_view<Char> text)
{
    const size_t first = text.find_first_not_of(Char(' '));
    if (first == std::basic_string_view<Char>::npos) {
        throw System::Exception::fromText(invalidText);
    }
    const size_t last = text.find_last_not_of(Char(' '));
    return text.substr(first, last - first + 1);
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

int hexDigit(int c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// A pair read as the standard base-16 conversion reads it: leading white space, a sign, then hex
// digits up to the first other character; nothing without a digit. Two characters never hold a
// "0x" prefix with digits after it, so the prefix needs no case of its own ("0x" reads as 0).
template <typename Char> std::optional<int> leadingHex(std::basic_string_view<Char> text)
{
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == Char('-');
    if (at < text.size() && (text[at] == Char('-') || text[at] == Char('+'))) {
        ++at;
    }
    std::optional<int> value;
    for (; at < text.size() && hexDigit(static_cast<int>(text[at])) >= 0; ++at) {
        value = value.value_or(0) * 16 + hexDigit(static_cast<int>(text[at]));
    }
    return value && negative ? std::optional<int>(-*value) : value;
}

// The error text is the one stored files and scripts have always seen.
template <typename Char> int pairValue(std::basic_string_view<Char> span, size_t index)
{
    const std::optional<int> value = leadingHex(span.substr(index * 2, 2));
    if (!value) {
        throw System::Exception::fromText("invalid stoi argument");
    }
    return *value;
}

template <typename Char> void parseRgb8(RGB8& color, std::basic_string_view<Char> text)
{
    const auto span = trimBlanks(text);
    if (span.size() != 6) {
        return;
    }
    const int r = pairValue(span, 0);
    const int g = pairValue(span, 1);
    const int b = pairValue(span, 2);
    color.r = static_cast<uint8_t>(r);
    color.g = static_cast<uint8_t>(g);
    color.b = static_cast<uint8_t>(b);
}

template <typename Char> void parseRgbf(RGBF& color, std::basic_string_view<Char> text)
{
    const auto span = trimBlanks(text);
    if (span.size() != 6 && span.size() != 8) {
        throw System::Exception::fromText(invalidText);
    }
    RGBF parsed;
    parsed.r = static_cast<float>(pairValue(span, 0)) / 255.0f;
    parsed.g = static_cast<float>(pairValue(span, 1)) / 255.0f;
    parsed.b = static_cast<float>(pairValue(span, 2)) / 255.0f;
    parsed.a = span.size() == 8 ? static_cast<float>(pairValue(span, 3)) / 255.0f : 1.0f;
    color = parsed;
}

uint8_t toByte(float channel)
{
    const float scaled = channel * 255.0f;
    // Written so that NaN lands on 0 too.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(std::round(scaled));
}

} // namespace

std::string RGB8::toString() const
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02x%02x%02x", r, g, b);
    return text;
}

std::wstring RGB8::toWString() const
{
    const std::string text = toString();
    return std::wstring(text.begin(), text.end());
}

void RGB8::fromString(std::string_view text)
{
    parseRgb8(*this, text);
}

void RGB8::fromWString(std::wstring_view text)
{
    parseRgb8(*this, text);
}

void RGBF::fromString(std::string_view text)
{
    parseRgbf(*this, text);
}

void RGBF::fromWString(std::wstring_view text)
{
    parseRgbf(*this, text);
}

RGB8 RGBF::toRGB8() const
{
    return RGB8{toByte(r), toByte(g), toByte(b)};
}

HSVF RGBF::toHSV() const
{
    float max = 0.0f;
    float chroma = 0.0f;
    float hue = 0.0f;
    if (r >= g && r >= b) {
        max = r;
        chroma = r - std::min(g, b);
        hue = (g - b) / chroma;
    } else if (g >= b) {
        max = g;
        chroma = g - std::min(r, b);
        hue = (b - r) / chroma + 2.0f;
    } else {
        max = b;
        chroma = b - std::min(r, g);
        hue = (r - g) / chroma + 4.0f;
    }
    HSVF hsv;
    hsv.h = std::fmod((chroma > 0.0f ? hue : 0.0f) / 6.0f, 1.0f);
    if (hsv.h < 0.0f) {
        hsv.h += 1.0f;
    }
    hsv.s = max > 0.0f ? chroma / max : 0.0f;
    hsv.v = max;
    return hsv;
}

RGBF HSVF::toRGB() const
{
    // A hue that is not finite would pick no sector; it is read as red.
    float h6 = std::isfinite(h) ? std::fmod(h, 1.0f) * 6.0f : 0.0f;
    if (h6 < 0.0f) {
        h6 += 6.0f;
    }
    const float min = (1.0f - s) * v;
    const float rise = v - min;
    // A tiny negative hue rounds up to exactly 6, which is the same colour as sector 5's end.
    const int sector = std::clamp(static_cast<int>(std::floor(h6)), 0, 5);
    switch (sector) {
    case 0:
        return RGBF{v, min + rise * h6, min, 1.0f};
    case 1:
        return RGBF{min + rise * (2.0f - h6), v, min, 1.0f};
    case 2:
        return RGBF{min, v, min + rise * (h6 - 2.0f), 1.0f};
    case 3:
        return RGBF{min, min + rise * (4.0f - h6), v, 1.0f};
    case 4:
        return RGBF{min + rise * (h6 - 4.0f), min, v, 1.0f};
    default:
        return RGBF{v, min, min + rise * (6.0f - h6), 1.0f};
    }
}

} // namespace Media
