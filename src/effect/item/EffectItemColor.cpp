/*
 * Holds an RGB colour with a "none" flag and converts it between several forms: "rrggbb" text, the
 * number 0xRRGGBB that scripts send, and the legacy "no_" and "color_yc" parameters. `toString`
 * writes six hex digits or an empty string for none. `getColor` hands the colour to the expanded
 * colour filter when the context asks for extended colour.
 */
#include "effect/item/EffectItemColor.h"

#include "effect/builtin/ExpandedColorFilter.h"
#include "effect/item/NumberText.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace Effect {

namespace {

// Exactly two hex digits with no sign, or it throws: "ff" gives 255, while "f" and "-1" both
// throw.
int parseHexPair(const std::string& text, size_t at)
{
    const std::string pair = text.substr(at, 2);
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + pair.size() || pair.size() != 2 || pair[0] == '-' || pair[0] == '+') {
        throw System::Exception::fromText("invalid stoi argument");
    }
    return static_cast<int>(value);
}

uint8_t toByte(float value)
{
    // Rounds, then clamps to a byte: 260.3 becomes 255 and -3 becomes 0.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
}

} // namespace

// Only a code-14 item made with black starts as none.
EffectItemColor::EffectItemColor(ItemList& owner, std::wstring name, uint8_t r, uint8_t g, uint8_t b, uint8_t type)
    : EffectItem(&owner, type, std::move(name)), r(r), g(g), b(b), none(type == TypeColorOrNone && !r && !g && !b)
{
}

EffectItemColor::EffectItemColor(const EffectItemColor* source)
    : EffectItem(source), r(source->r), g(source->g), b(source->b), none(source->none)
{
}

void EffectItemColor::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemColor>();
    r = source.r;
    g = source.g;
    b = source.b;
    none = source.none;
}

bool EffectItemColor::equals(const EffectItem& other) const
{
    const auto& source = other.to<EffectItemColor>();
    return r == source.r && g == source.g && b == source.b && none == source.none;
}

std::unique_ptr<EffectItem> EffectItemColor::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemColor(this));
}

std::string EffectItemColor::toString() const
{
    if (none) {
        return {};
    }
    char buffer[8];
    // r 255, g 128, b 0 gives "ff8000"; the 8-byte buffer holds the six digits and the terminator.
    std::snprintf(buffer, sizeof(buffer), "%02x%02x%02x", r, g, b);
    return buffer;
}

void EffectItemColor::fromString(const std::string& text)
{
    // Empty text means none, stored as black.
    if (text.empty()) {
        r = g = b = 0;
        none = true;
        return;
    }
    parseColor(text);
}

void EffectItemColor::parseColor(const std::string& text)
{
    // Surrounding spaces are trimmed, so " ff8000 " reads as "ff8000"; text made only of spaces
    // throws.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        throw System::Exception::fromText("RGB argument is invalid.");
    }
    const std::string digits = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // Any other length is refused rather than half read; the item keeps its colour.
    if (digits.size() != 6) {
        throw System::Exception::fromText("RGB argument is invalid.");
    }
    // All three pairs are parsed before any field changes, so "ff80zz" throws and leaves the old
    // colour in place.
    const int red = parseHexPair(digits, 0);
    const int green = parseHexPair(digits, 2);
    const int blue = parseHexPair(digits, 4);
    r = static_cast<uint8_t>(red);
    g = static_cast<uint8_t>(green);
    b = static_cast<uint8_t>(blue);
    none = false;
}

void EffectItemColor::setNumber(int number)
{
    // 0xFF8000 gives r 255, g 128, b 0; the byte casts drop any bits above the 24 colour bits.
    r = static_cast<uint8_t>(number >> 16);
    g = static_cast<uint8_t>(number >> 8);
    b = static_cast<uint8_t>(number);
    none = false;
}

void EffectItemColor::fromNumberString(const std::string& text)
{
    // Text that is not an integer is read as "rrggbb".
    if (const std::optional<int> number = tryParseInt(text)) {
        setNumber(*number);
    } else {
        fromString(text);
    }
}

void EffectItemColor::fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring&,
                                       bool isNumber)
{
    // A "no_" key with a positive value sets none; zero or less leaves the colour untouched.
    if (key.starts_with(L"no_")) {
        if (parseInt(value) > 0) {
            r = g = b = 0;
            none = true;
        }
        return;
    }
    if (key.starts_with(L"color_yc")) {
        // Any length other than twelve is ignored silently.
        if (value.size() == 12) {
            setYCbCr(value);
        }
        return;
    }
    if (isNumber) {
        if (const std::optional<int> number = tryParseInt(value)) {
            setNumber(*number);
            return;
        }
    }
    parseColor(value);
}

void EffectItemColor::setYCbCr(const std::string& text)
{
    const auto component = [&](size_t at) {
        const int low = parseHexPair(text, at);
        const int high = parseHexPair(text, at + 2);
        // Two bytes, low first, read as a signed 16-bit value: the digits "0010" give 0x1000 =
        // 4096.
        return static_cast<float>(static_cast<int16_t>(low | (high << 8)));
    };
    const float y = component(0);
    const float cb = component(4);
    const float cr = component(8);
    // One step is 255/4096, so Y 4096 with Cb and Cr 0 gives white (255, 255, 255).
    const float unit = 255.0f / 4096.0f;
    const uint8_t red = toByte((y + 1.402f * cr) * unit);
    const uint8_t green = toByte((y - 0.344f * cb - 0.714f * cr) * unit);
    const uint8_t blue = toByte((y + 1.772f * cb) * unit);
    r = red;
    g = green;
    b = blue;
    none = false;
}

Media::RGBF EffectItemColor::getColor(const Render::RenderContext& context) const
{
    // Extended colour hands the colour to the expanded colour filter instead of using the stored
    // bytes.
    if (context.extendedColor) {
        return ExpandedColorFilter::getExpandedColor(*this, context);
    }
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

} // namespace Effect
