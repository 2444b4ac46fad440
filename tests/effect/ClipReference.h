#pragma once

// CPU references of the line and fan clips, on straight float images of premultiplied pixels.
#include "effect/BlurReference.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ClipReference {

using BlurReference::Image;

inline constexpr double degree = 3.14159265358979 / 180;

inline double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The picture with every pixel multiplied by the mask value at its centre (x + 0.5, y + 0.5),
// measured from the picture's centre.
template <class Mask> Image masked(const Image& picture, Mask mask)
{
    Image out = picture;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double qx = x + 0.5 - picture.width / 2.0;
            const double qy = y + 0.5 - picture.height / 2.0;
            const auto a = static_cast<float>(mask(qx, qy));
            for (float& channel : out.pixels[size_t(y * picture.width + x)]) {
                channel *= a;
            }
        }
    }
    return out;
}

// The line clip as the filter describes it: the edge along the angle's line, or a band.
inline Image lineReference(const Image& picture, double angle, int width, double cx, double cy, int blur)
{
    const double dx = std::sin(angle * degree), dy = -std::cos(angle * degree);
    const double length = blur + 1, range = width / 2.0;
    return masked(picture, [&](double qx, double qy) {
        const double d = (qx - cx) * dx + (qy - cy) * dy;
        if (width == 0) {
            return smooth((d + length / 2) / length);
        }
        const double sign = range > 0 ? 1 : -1;
        return smooth((range - sign * std::fabs(d)) / length);
    });
}

// The fan clip: the sector from the base angle over the range goes.
inline Image fanReference(const Image& picture, double base, double range, double cx, double cy, int blur, bool centred)
{
    if (centred) {
        base += range < 0 ? 180 : 0;
        base -= range / 2;
    }
    if (range < 0) {
        base += range;
        range = -range;
    }
    if (range <= 0) {
        return picture;
    }
    if (range >= 360) {
        return masked(picture, [](double, double) { return 0.0; });
    }
    const auto dir = [](double t) { return std::pair{-std::sin(t * degree), std::cos(t * degree)}; };
    const auto [sx, sy] = dir(base);
    const auto [ex, ey] = dir(base + range + 180);
    const auto [lx, ly] = dir(base + range / 2 - 90);
    const double r = (blur + 1) / 2.0;
    const double limit = (std::max(0.0, 90 - std::fabs(range - 180)) / 45 + std::sin(range * degree / 2) / 2 + 1) * r;
    return masked(picture, [&](double qx, double qy) {
        qx -= cx;
        qy -= cy;
        const double s = qx * sx + qy * sy, e = qx * ex + qy * ey, l = qx * lx + qy * ly;
        if (range < 180) {
            return 1 - smooth((r - std::max(s, e)) / (2 * r)) * smooth((limit - l) / limit);
        }
        return smooth((std::min(s, e) + r) / (2 * r)) * smooth((l + limit) / limit);
    });
}

} // namespace ClipReference
