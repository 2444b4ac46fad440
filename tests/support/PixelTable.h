#pragma once

#include "media/ResourceBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Float pixels in and out of small RGBA16F textures, for shader checks against formulas.
using Pixel = std::array<float, 4>;

// A width x height buffer of format 10 holding the pixels (row by row).
std::unique_ptr<Media::ResourceBuffer> makeHalfBuffer(uint32_t width, uint32_t height,
                                                      const std::vector<Pixel>& pixels);
// The pixels of a format-10 texture.
std::vector<Pixel> readHalfPixels(Media::Direct3DService& service, const Gpu::Texture& texture);
// The values of a 32-bit float texture of channels floats per pixel (R32 or R32G32), row by row.
std::vector<float> readFloatValues(Media::Direct3DService& service, const Gpu::Texture& texture, uint32_t channels);
float halfToFloat(uint16_t half);
// Tolerance of the half-float working format around the value.
float halfTolerance(float expected);
