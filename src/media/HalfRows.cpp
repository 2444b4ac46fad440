#include "media/HalfRows.h"

#include "media/ImageBuffer.h"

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

} // namespace Media
