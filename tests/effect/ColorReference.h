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

// A value rounded to the nearest half float (subnormals included), as the GPU stores its images.
inline float halfRounded(float value)
{
    if (value == 0 || !std::isfinite(value)) {
        return value;
    }
    int exponent = 0;
    std::frexp(value, &exponent);
    // 11 significant bits; below the smallest normal the step stays 2^-24.
    const float step = std::ldexp(1.0f, std::max(exponent - 11, -24));
    return std::nearbyint(value / step) * step;
}

inline Image halfRounded(Image image)
{
    for (Pixel& p : image.pixels) {
        for (float& channel : p) {
            channel = halfRounded(channel);
        }
    }
    return image;
}

// The クロマキー key map of a picture: correction measure, U, V, key factor.
inline Image keyMap(const Image& in, const Pixel& key, float hueRange, float saturationRange)
{
    const Vec3 k = yuvOf(key);
    const float keyH = std::atan2(k[2], k[1]) / pi;
    const float keyS = std::max(std::hypot(k[1], k[2]), 0.001f);
    const float lenH = hueRange / 256, lenS = saturationRange * keyS / 256;
    Image out = in;
    for (Pixel& p : out.pixels) {
        if (p[3] < 0.001f) {
            p = {0, 0, 0, 0};
            continue;
        }
        const Vec3 c = yuvOf(straight(p));
        const float h = std::atan2(c[2], c[1]) / pi - keyH;
        const float dh = std::fabs(h) < 1 ? std::fabs(h) : 2 - std::fabs(h);
        const float s = std::hypot(c[1], c[2]);
        const float a1 = std::max(dh - lenH, 0.0f), a2 = std::max(std::fabs(s - keyS) - lenS, 0.0f);
        p = {std::max(std::fabs(keyS - s) / keyS, 8 * a1), c[1], c[2], std::min(8 * (a1 + a2), 1.0f)};
    }
    return out;
}

// The sum of the alpha over the (2·range + 1)² square, transparent outside.
inline float windowSum(const Image& map, int x, int y, int range)
{
    float sum = 0;
    for (int j = -range; j <= range; ++j) {
        for (int i = -range; i <= range; ++i) {
            sum += map.at(x + i, y + j)[3];
        }
    }
    return sum;
}

// The key factor eroded by the window mean of its neighbourhood.
inline float eroded(const Image& map, int x, int y, int range)
{
    const float w = map.at(x, y)[3];
    const float n = float((2 * range + 1) * (2 * range + 1));
    return std::max(0.0f, 1 + float(range) * (w * windowSum(map, x, y, range) / n - 1));
}

// Colours around a key: some exactly the key, some drifting in hue or saturation towards
// others (a grey among them), translucent and transparent texels.
inline Image keyPicture(int width, int height, const Pixel& key)
{
    const Pixel others[] = {{0.9f, 0.2f, 0.1f, 1}, {0.2f, 0.3f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.1f, 0.6f, 0.3f, 1}};
    Image picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float f = float((x * 3 + y * 5) % 7) / 6;
            const Pixel& other = others[size_t(x + y) % 4];
            const float a = (x + 2 * y) % 9 == 4 ? 0 : ((x + y) % 3 == 0 ? 0.6f : 1);
            Pixel p{};
            for (size_t i = 0; i < 3; ++i) {
                p[i] = (key[i] * (1 - f * f) + other[i] * f * f) * a;
            }
            p[3] = a;
            picture.pixels.push_back(p);
        }
    }
    return picture;
}

} // namespace ColorReference
