/*
 * Converts between float pixels and half-float textures for shader tests. makeHalfBuffer encodes
 * pixels and uploads them. readHalfPixels and readFloatValues map a texture through
 * Media::readTexture and copy its rows using rowPitch. halfToFloat decodes single values, and
 * halfTolerance gives comparison bounds.
 */
#include "support/PixelTable.h"

#include "media/TextureReadBack.h"
#include "support/Direct3DFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::unique_ptr<Media::ResourceBuffer> makeHalfBuffer(uint32_t width, uint32_t height, const std::vector<Pixel>& pixels)
{
    std::vector<uint16_t> halves;
    for (const Pixel& pixel : pixels) {
        // Channels go in array order, four halves per pixel, with pixels in row order.
        for (float value : pixel) {
            halves.push_back(floatToHalf(value));
        }
    }
    auto buffer = Media::ResourceBuffer::create(width, height, 10);
    System::Singleton<Media::Direct3DService>::get().context->updateTexture(buffer->createShaderResourceView(),
                                                                            halves.data(), width * 8);
    return buffer;
}

float halfToFloat(uint16_t half)
{
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float value = 0;
    if (exponent == 0) {
        // Exponent 0 means zero or a subnormal: mantissa × 2^-24, so mantissa 1 gives about
        // 5.96e-8.
        value = std::ldexp(float(mantissa), -24);
    } else if (exponent == 31) {
        // An all-ones exponent means infinity when the mantissa is zero, and NaN otherwise.
        value = mantissa == 0 ? INFINITY : NAN;
    } else {
        // A normal value gets the implicit leading bit: (1024 + m) × 2^(e-25). For 0x3C00, e = 15
        // and m = 0, giving 1024 × 2^-10 = 1.
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    }
    // The sign is applied last, so 0x8000 decodes to -0.
    return (half & 0x8000) ? -value : value;
}

std::vector<Pixel> readHalfPixels(Media::Direct3DService& service, const Gpu::Texture& texture)
{
    std::vector<Pixel> pixels;
    Media::readTexture(service, texture, [&](const Gpu::MappedTexture& rows) {
        for (uint32_t y = 0; y < texture.height(); ++y) {
            // Rows start every rowPitch bytes, which can be more than width × 8.
            const uint8_t* row = rows.data + size_t(y) * rows.rowPitch;
            for (uint32_t x = 0; x < texture.width(); ++x) {
                Pixel pixel;
                for (int c = 0; c < 4; ++c) {
                    uint16_t half;
                    std::memcpy(&half, row + x * 8 + c * 2, 2);
                    pixel[size_t(c)] = halfToFloat(half);
                }
                pixels.push_back(pixel);
            }
        }
    });
    return pixels;
}

std::vector<float> readFloatValues(Media::Direct3DService& service, const Gpu::Texture& texture, uint32_t channels)
{
    std::vector<float> values(size_t(texture.width()) * texture.height() * channels);
    Media::readTexture(service, texture, [&](const Gpu::MappedTexture& rows) {
        // Copies only each row's pixel bytes and skips the mapping's row padding.
        const size_t rowBytes = size_t(texture.width()) * channels * sizeof(float);
        for (uint32_t y = 0; y < texture.height(); ++y) {
            std::memcpy(values.data() + size_t(y) * texture.width() * channels, rows.data + size_t(y) * rows.rowPitch,
                        rowBytes);
        }
    });
    return values;
}

float halfTolerance(float expected)
{
    // The bound is an absolute 0.002 up to magnitude 1 and 0.2% above it; for example, 10 gets
    // 0.02.
    return std::max(2e-3f, std::fabs(expected) * 2e-3f);
}
