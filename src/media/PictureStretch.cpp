/*
 * Stretches a picture over a box on the target in two steps. axisTaps works out, for one target
 * pixel along one axis, how much of that pixel the box covers and where its bilinear samples fall.
 * stretchPicture works out the column taps once. It then works out the row taps for each row and
 * combines the two for every pixel and each of the four bytes. Each byte becomes the mean of the
 * bilinear samples, scaled by the pixel's coverage.
 */
#include "media/PictureStretch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Media {

namespace {

// Samples a pixel takes along one axis: enough to see every picture pixel its footprint covers.
constexpr int maxTaps = 16;

// How one target pixel samples the picture along one axis: the share of the pixel the box
// covers, and for each tap the two picture pixels (clamped to the picture's edge) and the weight
// of the second.
struct AxisTaps {
    float coverage = 0;
    int count = 0;
    std::array<int, maxTaps> first{}, second{};
    std::array<float, maxTaps> weight{};
};

AxisTaps axisTaps(int pixel, float boxStart, float boxSize, uint32_t pictureSize)
{
    // step is picture pixels per target pixel. Example: a picture 8 wide in a box 4 wide gives
    // step 2, so two taps per pixel.
    const float step = float(pictureSize) / boxSize, boxEnd = boxStart + boxSize;
    AxisTaps taps;
    // The overlap of [pixel, pixel+1) with the box. Example: pixel 2 and a box from 2.5 to 6 give
    // 3 - 2.5 = 0.5.
    taps.coverage = std::clamp(std::min(float(pixel) + 1, boxEnd) - std::max(float(pixel), boxStart), 0.0f, 1.0f);
    // The 1e-4 keeps a step a hair above 1 from float error taking two taps. A box of the
    // picture's own size then gives one tap with weight 0, which is the picture's pixel unchanged.
    taps.count = std::clamp(int(std::ceil(step - 1e-4f)), 1, maxTaps);
    const int last = int(pictureSize) - 1;
    for (int k = 0; k < taps.count; ++k) {
        // Taps sit at the centres of count equal slices of the pixel. Clamping them to the box
        // keeps edge pixels from sampling outside it.
        const float place = std::clamp(float(pixel) + (float(k) + 0.5f) / float(taps.count), boxStart, boxEnd);
        // Maps to picture space, centred on texels. Example: step 0.5 at pixel 0 with the box at 0
        // gives at = -0.25. That is first = second = 0 after the clamp, with weight 0.75.
        const float at = std::clamp((place - boxStart) * step - 0.5f, -1.0f, float(pictureSize));
        const float base = std::floor(at);
        taps.first[size_t(k)] = std::clamp(int(base), 0, last);
        taps.second[size_t(k)] = std::clamp(int(base) + 1, 0, last);
        taps.weight[size_t(k)] = at - base;
    }
    return taps;
}

} // namespace

std::vector<uint32_t> stretchPicture(const uint32_t* pixels, uint32_t pictureWidth, uint32_t pictureHeight,
                                     const D2D1_RECT_F& box, int left, int top, uint32_t width, uint32_t height)
{
    std::vector<uint32_t> out(size_t(width) * height, 0);
    const float boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    // The negated test also refuses a NaN width or height. The result is then all zeros.
    if (pictureWidth == 0 || pictureHeight == 0 || !(boxWidth > 0) || !(boxHeight > 0)) {
        return out;
    }
    const auto channel = [&](int x, int y, int shift) {
        return float(pixels[size_t(y) * pictureWidth + size_t(x)] >> shift & 0xFF);
    };
    // Column taps depend only on px, so they are worked out once rather than for every row.
    std::vector<AxisTaps> columns(width);
    for (uint32_t px = 0; px < width; ++px) {
        columns[px] = axisTaps(left + int(px), box.left, boxWidth, pictureWidth);
    }
    for (uint32_t py = 0; py < height; ++py) {
        const AxisTaps rows = axisTaps(top + int(py), box.top, boxHeight, pictureHeight);
        for (uint32_t px = 0; px < width; ++px) {
            const AxisTaps& cols = columns[px];
            const float coverage = rows.coverage * cols.coverage;
            // Pixels outside the box keep the zero word.
            if (coverage <= 0) {
                continue;
            }
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                float sum = 0;
                for (int j = 0; j < rows.count; ++j) {
                    const int y0 = rows.first[size_t(j)], y1 = rows.second[size_t(j)];
                    const float fy = rows.weight[size_t(j)];
                    for (int i = 0; i < cols.count; ++i) {
                        const int x0 = cols.first[size_t(i)], x1 = cols.second[size_t(i)];
                        const float fx = cols.weight[size_t(i)];
                        const float upper = channel(x0, y0, shift) * (1 - fx) + channel(x1, y0, shift) * fx;
                        const float lower = channel(x0, y1, shift) * (1 - fx) + channel(x1, y1, shift) * fx;
                        sum += upper * (1 - fy) + lower * fy;
                    }
                }
                // The words are premultiplied, so scaling all four bytes, alpha too, by coverage
                // fades a partly covered pixel consistently.
                const float value = sum / float(rows.count * cols.count) * coverage;
                word |= uint32_t(std::clamp(std::lround(value), 0L, 255L)) << shift;
            }
            out[size_t(py) * width + px] = word;
        }
    }
    return out;
}

} // namespace Media
