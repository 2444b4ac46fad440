#pragma once

#include "media/Color.h"

#include <array>

// The Y, U and V of the colour and key filters: no offsets, on colours 0..1 (the shaders'
// ColorSpace.hlsli computes the same).
namespace Effect::ColorSpace {

inline std::array<float, 3> toYuv(float r, float g, float b)
{
    return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
            0.5f * r - 0.419f * g - 0.081f * b};
}

inline std::array<float, 3> toYuv(const Media::RGBF& color)
{
    return toYuv(color.r, color.g, color.b);
}

} // namespace Effect::ColorSpace
