#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Colour values passed by value on any thread: RGB bytes of items, palettes and project files,
// RGBA floats for drawing and style colours, and HSV for the colour editor and scripts.
namespace Media {

struct RGBF;
struct HSVF;

struct RGB8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    // Six lower-case hexadecimal digits.
    std::string toString() const;
    std::wstring toWString() const;
    // Surrounding spaces are ignored. Exactly six digits set the colour; any other length leaves
    // it unchanged. Blank text throws "RGB argument is invalid.", a pair that is no number
    // throws "invalid stoi argument" (both std::invalid_argument).
    void fromString(std::string_view text);
    void fromWString(std::wstring_view text);

    friend bool operator==(const RGB8&, const RGB8&) = default;
};

// Laid out like D2D1_COLOR_F so it can be handed to Direct2D as it is.
struct RGBF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    // Six digits (alpha 1) or eight digits (alpha last); anything else throws like RGB8.
    void fromString(std::string_view text);
    void fromWString(std::wstring_view text);
    RGB8 toRGB8() const;
    HSVF toHSV() const;

    friend bool operator==(const RGBF&, const RGBF&) = default;
};

// h is a fraction of a turn and wraps; s and v are 0 to 1.
struct HSVF {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;

    RGBF toRGB() const;
};

} // namespace Media
