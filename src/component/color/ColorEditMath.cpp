/*
 * Provides the geometry and pixel math for a colour picker made of a hue ring around a saturation
 * and value square. circleGeometry sizes both from the control size. hitCircle, hueAt and
 * squareValue turn pointer positions into a part and HSV values, and drawCircleImage renders the
 * same layout into an image. The angle argument rotates where hue 0 sits, and hueAt, hueAngle and
 * drawCircleImage apply it alike. Small helpers keep the hue through black and grey, pick a
 * contrasting grey, index an 8 by 8 palette and parse six-digit hex text.
 */
#include "component/color/ColorEditMath.h"

#include "media/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Component::ColorEdit {

namespace {

// Pixels beyond the ring band or the square that still count as hitting them.
constexpr int reach = 8;

// Always returns a value from 0 up to but not including 1. For example, -0.25 gives 0.75.
float fraction(float value)
{
    return value - std::floor(value);
}

uint8_t toByte(float value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

// s is the ring's bounding square, r the ring thickness, and q the inner square side that fits
// inside the ring's inner circle with a 4-pixel margin. For example, 200 by 180 gives s 178, r 22,
// q 90, m 44, x 11 and y 1.
CircleGeometry circleGeometry(int width, int height)
{
    CircleGeometry geometry;
    geometry.s = std::max(std::min(width, height) - 2, 0);
    geometry.r = geometry.s / 8;
    geometry.q = std::max(static_cast<int>(static_cast<float>(geometry.s - 2 * geometry.r) * 0.70710677f) - 4, 0);
    // Too small a control gives a default geometry with s 0, which hitCircle treats as nothing to
    // hit.
    if (geometry.q < 2) {
        return {};
    }
    geometry.m = (geometry.s - geometry.q) / 2;
    geometry.x = (width - geometry.s) / 2;
    geometry.y = (height - geometry.s) / 2;
    return geometry;
}

std::optional<float> hueAt(const CircleGeometry& geometry, float x, float y, int angle)
{
    const float half = static_cast<float>(geometry.s / 2);
    const float dx = x - static_cast<float>(geometry.x) - half;
    const float dy = y - static_cast<float>(geometry.y) - half;
    // The exact centre has no direction, so it has no hue.
    if (dx == 0.0f && dy == 0.0f) {
        return std::nullopt;
    }
    // atan2(dx, -dy) measures clockwise from straight up, so up is 0 and right is 0.25 before the
    // angle offset. The added 1 keeps the sum positive for fraction.
    return fraction(std::atan2(dx, -dy) / (2.0f * std::numbers::pi_v<float>)+static_cast<float>(angle) / 360.0f + 1.0f);
}

float hueAngle(float hue, int angle)
{
    // The inverse of hueAt's offset, in radians and without wrapping.
    return (hue - static_cast<float>(angle) / 360.0f) * 2.0f * std::numbers::pi_v<float>;
}

CirclePart hitCircle(const CircleGeometry& geometry, int x, int y)
{
    if (geometry.s == 0) {
        return CirclePart::None;
    }
    const int dx = x - geometry.x;
    const int dy = y - geometry.y;
    const int half = geometry.s / 2;
    const int distance = static_cast<int>(std::hypot(static_cast<double>(dx - half), static_cast<double>(dy - half)));
    // ring is 0 or less inside the ring band and grows with distance from the band. square is 0 or
    // less inside the square and grows with distance outside it.
    const int ring = std::abs(distance - (geometry.s - geometry.r) / 2) - geometry.r / 2;
    const int farEdge = geometry.m + geometry.q;
    const int square = std::max({geometry.m - dx, dx - farEdge, geometry.m - dy, dy - farEdge});
    // A point is a miss only when it is beyond reach of both parts. Otherwise the nearer part
    // wins.
    if (ring > reach && square > reach) {
        return CirclePart::None;
    }
    return ring < square ? CirclePart::Ring : CirclePart::Square;
}

Media::HSVF squareValue(const CircleGeometry& geometry, float x, float y, float hue)
{
    const float scale = static_cast<float>(geometry.q - 1);
    // Saturation runs from 0 at the left of the square to 1 at the right, and value from 1 at the
    // top to 0 at the bottom. Clamping keeps drags outside the square at the edge values.
    const float s = (x - static_cast<float>(geometry.x + geometry.m)) / scale;
    const float v = 1.0f - (y - static_cast<float>(geometry.y + geometry.m)) / scale;
    return {hue, std::clamp(s, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
}

Media::RGB8 ringColor(float hue)
{
    // The six sectors blend red, yellow, green, cyan, blue and magenta in turn. For example, hue
    // 0.25 gives sixths 1.5, sector 1 and {127, 255, 0}.
    const float sixths = fraction(hue) * 6.0f;
    // The cap keeps a float rounding of sixths up to 6 in the last sector.
    const int sector = std::min(static_cast<int>(sixths), 5);
    const uint8_t up = toByte((sixths - static_cast<float>(sector)) * 255.0f);
    const uint8_t down = static_cast<uint8_t>(255 - up);
    switch (sector) {
    case 0:
        return {255, up, 0};
    case 1:
        return {down, 255, 0};
    case 2:
        return {0, 255, up};
    case 3:
        return {0, down, 255};
    case 4:
        return {up, 0, 255};
    default:
        return {255, 0, down};
    }
}

void drawCircleImage(Media::ImageBuffer& image, const CircleGeometry& geometry, float hue, int angle)
{
    const int s = geometry.s;
    image.allocate(static_cast<uint32_t>(s), static_cast<uint32_t>(s));
    // Clears the whole image to zero, so everything outside the ring and square stays transparent.
    for (int i = 0; i < s; ++i) {
        std::fill_n(image.row(static_cast<uint32_t>(i)), 4 * s, uint8_t{0});
    }
    const float half = static_cast<float>(s) / 2.0f;
    const float inner = half - static_cast<float>(geometry.r);
    const float turn = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < s; ++i) {
        uint8_t* row = image.row(static_cast<uint32_t>(i));
        for (int j = 0; j < s; ++j) {
            const float dx = static_cast<float>(j) - half;
            const float dy = static_cast<float>(i) - half;
            const float d = std::hypot(dx, dy);
            // Skips pixels outside the ring band and the centre pixel.
            if (d < inner || d > half || (dx == 0.0f && dy == 0.0f)) {
                continue;
            }
            const Media::RGB8 color =
                ringColor(fraction(std::atan2(dx, -dy) / turn + static_cast<float>(angle) / 360.0f + 1.0f));
            // Coverage is the distance to the nearer band edge times 255, so pixels within a pixel
            // of an edge fade. A coverage of 0.5 gives 128, and the colour is scaled by the same
            // amount.
            const long coverage = std::lround(std::min(d - inner, half - d) * 255.0f);
            uint8_t* pixel = row + 4 * j;
            if (coverage < 255) {
                pixel[0] = static_cast<uint8_t>(color.r * coverage / 255);
                pixel[1] = static_cast<uint8_t>(color.g * coverage / 255);
                pixel[2] = static_cast<uint8_t>(color.b * coverage / 255);
                pixel[3] = static_cast<uint8_t>(coverage);
            } else {
                pixel[0] = color.r;
                pixel[1] = color.g;
                pixel[2] = color.b;
                pixel[3] = 255;
            }
        }
    }
    // Each square pixel blends white toward the pure hue by saturation, then scales by value.
    // Saturation 0 gives grey 255 * v.
    const Media::RGBF pure = Media::HSVF{hue, 1.0f, 1.0f}.toRGB();
    const int q = geometry.q;
    const float scale = static_cast<float>(q - 1);
    for (int j = 0; j < q; ++j) {
        uint8_t* row = image.row(static_cast<uint32_t>(geometry.m + j));
        // Value falls from 1 at the top row to 0 at the bottom, the same direction squareValue
        // reads it.
        const float v = static_cast<float>(q - j - 1) / scale;
        for (int i = 0; i < q; ++i) {
            const float saturation = static_cast<float>(i) / scale;
            uint8_t* pixel = row + 4 * (geometry.m + i);
            const float channels[] = {pure.r, pure.g, pure.b};
            for (int c = 0; c < 3; ++c) {
                pixel[c] = toByte(255.0f * v * ((channels[c] - 1.0f) * saturation + 1.0f));
            }
            pixel[3] = 255;
        }
    }
}

void keepHueOf(Media::HSVF& hsv, const Media::RGBF& color)
{
    const Media::HSVF next = color.toHSV();
    hsv.v = next.v;
    // At black, saturation and hue are left as they were. At grey, the hue is left as it was, so
    // dragging through either keeps the previous hue.
    if (next.v > 0.0f) {
        hsv.s = next.s;
        if (next.s > 0.0f) {
            hsv.h = next.h;
        }
    }
}

float contrastGrey(const Media::RGBF& color)
{
    // Uses the Rec. 601 luma weights, shifted 0.66 toward the other end and clamped. For example,
    // luma 0.3 gives 0.96, which is capped to 0.8.
    float luma = 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
    luma = luma < 0.5f ? luma + 0.66f : luma - 0.66f;
    return std::clamp(luma, 0.2f, 0.8f);
}

int paletteIndexAt(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // Cells form an 8 by 8 grid numbered row by row. For example, x 45 on width 160 lands in
    // column 2.
    const int column = std::clamp(x * 8 / width, 0, 7);
    const int row = std::clamp(y * 8 / height, 0, 7);
    return row * 8 + column;
}

std::optional<Media::RGB8> parseHexColor(std::wstring_view text)
{
    // Empty or all-blank text has no colour.
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
    const auto isHexDigit = [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    };
    // After trimming, the text must be exactly six hex digits. Any prefix or other length is
    // rejected.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), isHexDigit)) {
        return std::nullopt;
    }
    Media::RGB8 color;
    color.fromWString(text);
    return color;
}

} // namespace Component::ColorEdit
