#pragma once

// CPU references of the colour and key filters' colour space and key map, written from their
// formulas on straight float images of premultiplied pixels.
#include "effect/BlurReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ColorReference {

using BlurReference::Image;
using Vec3 = std::array<float, 3>;

constexpr float pi = 3.14159265358979f;

inline Vec3 yuvOf(float r, float g, float b)
{
    return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
            0.5f * r - 0.419f * g - 0.081f * b};
}

inline Vec3 yuvOf(const Pixel& p)
{
    return yuvOf(p[0], p[1], p[2]);
}

inline Vec3 rgbOf(const Vec3& yuv)
{
    return {yuv[0] + 1.402f * yuv[2], yuv[0] - 0.344f * yuv[1] - 0.714f * yuv[2], yuv[0] + 1.772f * yuv[1]};
}

// The straight colour of a pixel.
inline Pixel straight(const Pixel& p)
{
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], 1};
}

inline Pixel bytes(uint8_t r, uint8_t g, uint8_t b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

} // namespace ColorReference
