/*
 * Turns a decoded frame in YUY2 or 16-, 24- or 32-bit RGB into top-down B, G, R bytes, so that
 * pictures written in different layouts can be compared byte for byte. bgrPicture converts a frame
 * through the per-pixel helpers, showSame compares two of its results, and expandRgb555 widens a
 * 16-bit RGB frame to 32 bits for delivery. Nothing is kept between calls.
 */
#include "media/VideoOutputCheck.h"

#include <algorithm>
#include <cstdlib>

namespace Media::VideoOutputCheck {

namespace {

constexpr uint32_t yuy2Code = mmioFOURCC('Y', 'U', 'Y', '2');

// A sixteenth of the range: the codecs' own outputs of one frame differ by about one level on
// average, RGB read as YUY2 or with red and blue swapped by 80 and more.
constexpr double allowedMeanDifference = 16.0;

uint8_t clampByte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// Widens a 5-bit level to 8 bits by repeating its top bits below it, so 0 gives 0, 31 gives 255
// (248 | 7) and 16 gives 132.
uint8_t expandFive(uint32_t value)
{
    return uint8_t(value << 3 | value >> 2);
}

size_t strideOf(uint32_t width, uint32_t bits)
{
    // Row bytes rounded up to a multiple of 4, as bitmap rows are padded: 5 pixels at 16 bits take
    // 10 bytes but are stored in 12.
    return (size_t(width) * bits / 8 + 3) & ~size_t(3);
}

void yuvToBgr(int y, int u, int v, uint8_t* out)
{
    // Fixed point scaled by 256, with 128 added so the shift rounds: Y 16 with U and V at 128
    // gives c 128 and all three bytes 0, while Y 235 gives (298 * 219 + 128) >> 8 = 255.
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    out[0] = clampByte((c + 516 * d) >> 8);
    out[1] = clampByte((c - 100 * d - 208 * e) >> 8);
    out[2] = clampByte((c + 409 * e) >> 8);
}

void rgb555ToBgr(const uint8_t* in, uint8_t* out)
{
    const uint32_t value = uint32_t(in[0]) | uint32_t(in[1]) << 8;
    out[0] = expandFive(value & 31);
    out[1] = expandFive(value >> 5 & 31);
    out[2] = expandFive(value >> 10 & 31);
}

} // namespace

std::vector<uint8_t> bgrPicture(const BITMAPINFOHEADER& header, const uint8_t* bits, size_t size)
{
    const bool isYuy2 = header.biCompression == yuy2Code && header.biBitCount == 16;
    const bool isRgb = header.biCompression == BI_RGB &&
                       (header.biBitCount == 16 || header.biBitCount == 24 || header.biBitCount == 32);
    if ((!isYuy2 && !isRgb) || header.biWidth <= 0 || header.biHeight == 0) {
        return {};
    }
    const uint32_t width = uint32_t(header.biWidth);
    const uint32_t height = uint32_t(std::abs(header.biHeight));
    const size_t stride = strideOf(width, header.biBitCount);
    if (uint64_t(stride) * height > size) {
        return {};
    }
    std::vector<uint8_t> picture(size_t(width) * height * 3);
    uint8_t* out = picture.data();
    for (uint32_t y = 0; y < height; ++y) {
        // RGB rows are stored bottom-up unless the height is negative; YUY2 rows top-down.
        const uint32_t stored = isRgb && header.biHeight > 0 ? height - 1 - y : y;
        const uint8_t* row = bits + stored * stride;
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            if (isYuy2) {
                // Each 4-byte group Y0 U Y1 V holds two pixels that share U and V; pixel 5 reads
                // its Y from byte 2 of the group that starts at byte 8.
                const uint8_t* pair = row + x / 2 * 4;
                yuvToBgr(pair[x % 2 * 2], pair[1], pair[3], out);
            } else if (header.biBitCount == 16) {
                rgb555ToBgr(row + x * 2, out);
            } else {
                const uint8_t* pixel = row + x * (header.biBitCount / 8);
                std::copy(pixel, pixel + 3, out);
            }
        }
    }
    return picture;
}

bool showSame(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Two empty pictures never match, so a conversion that failed on both sides does not count as
    // agreement.
    if (a.empty() || a.size() != b.size()) {
        return false;
    }
    uint64_t total = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        total += uint64_t(std::abs(int(a[i]) - int(b[i])));
    }
    // Allows a mean absolute difference of at most 16 per byte, compared as a sum: 300 bytes each
    // off by 20 total 6000, which is over the 4800 allowed.
    return double(total) <= allowedMeanDifference * double(a.size());
}

void expandRgb555(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t height)
{
    // Source rows are padded to 4 bytes, while target rows are exactly width * 4 bytes; the fourth
    // byte of each target pixel is 0.
    const size_t sourceStride = strideOf(width, 16);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + y * sourceStride;
        uint8_t* out = target + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, in += 2, out += 4) {
            rgb555ToBgr(in, out);
            out[3] = 0;
        }
    }
}

} // namespace Media::VideoOutputCheck
