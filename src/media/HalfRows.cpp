#include "media/HalfRows.h"

#include "media/ImageBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Media {

namespace {

constexpr uint16_t halfOne = 0x3c00;
constexpr float smallestNormalHalf = 1.0f / 16384.0f;
constexpr float halfSubnormalsPerUnit = 16777216.0f;

// A float from 0 to below 2 as a half float, rounded toward zero as the software GPU's half
// stores round.
uint16_t halfOf(float value)
{
    if (value < smallestNormalHalf) {
        return uint16_t(value * halfSubnormalsPerUnit);
    }
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) - 127 + 15;
    return uint16_t(exponent << 10 | (bits & 0x7fffff) >> 13);
}

// As the GPU reads an 8-bit channel: times the reciprocal, not divided.
float unorm(uint32_t byte)
{
    return float(byte) * (1.0f / 255.0f);
}

// The half of byte x over 255 times alpha over 255, at [alpha * 256 + byte]; alpha 255 gives the
// plain halves.
const std::vector<uint16_t>& premultipliedHalves()
{
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> halves(256 * 256);
        for (uint32_t alpha = 0; alpha < 256; ++alpha) {
            for (uint32_t byte = 0; byte < 256; ++byte) {
                halves[alpha * 256 + byte] = halfOf(unorm(byte) * unorm(alpha));
            }
        }
        return halves;
    }();
    return table;
}

uint64_t halfPixel(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha)
{
    return red | uint64_t(green) << 16 | uint64_t(blue) << 32 | uint64_t(alpha) << 48;
}

// The byte the GPU stores for each half: negatives, -0 and NaN 0, from 1 and infinity up 255. The
// product with 255 is exact in a double, so its rounding is the GPU's one rounding.
uint8_t byteOfHalf(uint16_t half)
{
    const uint32_t exponent = (half >> 10) & 31;
    const uint32_t mantissa = half & 1023;
    if ((half & 0x8000) != 0 || (exponent == 31 && mantissa != 0)) {
        return 0;
    }
    if (exponent == 31) {
        return 255;
    }
    const double value =
        exponent == 0 ? std::ldexp(double(mantissa), -24) : std::ldexp(double(1024 + mantissa), int(exponent) - 25);
    return value >= 1 ? 255 : uint8_t(std::nearbyint(value * 255));
}

const std::array<uint8_t, 65536>& halfBytes()
{
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> bytes{};
        for (uint32_t half = 0; half < bytes.size(); ++half) {
            bytes[half] = byteOfHalf(uint16_t(half));
        }
        return bytes;
    }();
    return table;
}

} // namespace

void writeOpaqueHalfRows(const ImageBuffer& image, uint32_t width, uint32_t height, uint8_t* rows)
{
    const uint16_t* halves = premultipliedHalves().data() + 255 * 256;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = image.row(y);
        uint8_t* out = rows + size_t(y) * width * 8;
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 8) {
            const uint64_t pixel = halfPixel(halves[in[2]], halves[in[1]], halves[in[0]], halfOne);
            std::memcpy(out, &pixel, sizeof(pixel));
        }
    }
}

void writePremultipliedHalfRows(const ImageBuffer& image, uint32_t width, uint32_t height, uint8_t* rows)
{
    const std::vector<uint16_t>& table = premultipliedHalves();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = image.row(y);
        uint8_t* out = rows + size_t(y) * width * 8;
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 8) {
            const uint16_t* halves = table.data() + size_t(in[3]) * 256;
            const uint64_t pixel = halfPixel(halves[in[2]], halves[in[1]], halves[in[0]], table[255 * 256 + in[3]]);
            std::memcpy(out, &pixel, sizeof(pixel));
        }
    }
}

void readByteRows(const uint8_t* halfRows, uint32_t halfPitch, uint32_t width, uint32_t height, ByteRows kind,
                  uint8_t* byteRows, uint32_t bytePitch)
{
    const std::array<uint8_t, 65536>& bytes = halfBytes();
    // The byte offsets of red and blue in the image's pixels.
    const size_t red = kind == ByteRows::PremultipliedRgba ? 0 : 2;
    const size_t blue = 2 - red;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = halfRows + size_t(y) * halfPitch;
        uint8_t* out = byteRows + size_t(y) * bytePitch;
        for (uint32_t x = 0; x < width; ++x, in += 8, out += 4) {
            uint16_t halves[4];
            std::memcpy(halves, in, sizeof(halves));
            const uint8_t alpha = kind == ByteRows::Opaque ? 255 : bytes[halves[3]];
            out[red] = std::min(bytes[halves[0]], alpha);
            out[1] = std::min(bytes[halves[1]], alpha);
            out[blue] = std::min(bytes[halves[2]], alpha);
            out[3] = alpha;
        }
    }
}

} // namespace Media
