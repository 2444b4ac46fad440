#pragma once

// CPU references of the deformation filters: filtered reads the way the GPU's linear samplers
// make them, on float images of premultiplied pixels.
#include "effect/BlurReference.h"

#include <cmath>

namespace DeformationReference {

using BlurReference::Image;

enum class Address { Border, Clamp, MirrorUBorderV };

inline Pixel texel(const Image& in, int x, int y, Address address)
{
    switch (address) {
    case Address::Clamp:
        return in.clamped(x, y);
    case Address::MirrorUBorderV: {
        const int period = 2 * in.width;
        int i = x % period;
        i = i < 0 ? i + period : i;
        return in.at(i >= in.width ? period - 1 - i : i, y);
    }
    case Address::Border:
        break;
    }
    return in.at(x, y);
}

// A bilinear read at the position (x, y) in pixels, pixel centres at +0.5.
inline Pixel bilinear(const Image& in, double x, double y, Address address)
{
    const double sx = x - 0.5, sy = y - 0.5;
    const double fx = std::floor(sx), fy = std::floor(sy);
    const int ix = int(fx), iy = int(fy);
    const double wx = sx - fx, wy = sy - fy;
    Pixel out{};
    const Pixel p00 = texel(in, ix, iy, address), p10 = texel(in, ix + 1, iy, address);
    const Pixel p01 = texel(in, ix, iy + 1, address), p11 = texel(in, ix + 1, iy + 1, address);
    for (size_t k = 0; k < 4; ++k) {
        out[k] = float((p00[k] * (1 - wx) + p10[k] * wx) * (1 - wy) + (p01[k] * (1 - wx) + p11[k] * wx) * wy);
    }
    return out;
}

inline void accumulate(Pixel& sum, const Pixel& p, float weight = 1)
{
    for (size_t k = 0; k < 4; ++k) {
        sum[k] += p[k] * weight;
    }
}

} // namespace DeformationReference
