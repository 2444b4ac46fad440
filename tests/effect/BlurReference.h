#pragma once

// CPU references of the blur passes, on straight float images of premultiplied pixels.
#include "support/PixelTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace BlurReference {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    Pixel at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {0, 0, 0, 0};
        }
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    Pixel clamped(int x, int y) const { return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)); }
};

// A picture whose pixels all differ, premultiplied, some translucent.
inline Image testPicture(int width, int height)
{
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float a = ((x * 7 + y * 3) % 5 + 1) / 5.0f;
            image.pixels.push_back({a * float((x * 37 + y * 11) % 16) / 15, a * float((x * 5 + y * 29) % 16) / 15,
                                    a * float((x + y) % 4) / 3, a});
        }
    }
    return image;
}

// One box pass: mode 0 grows the axis by 2·range and reads x - 2·range .. x, mode 1 reads
// x - range .. x + range (transparent outside), mode 2 clamps.
inline Image boxPass(const Image& in, bool vertical, int range, int mode)
{
    if (range == 0) {
        return in;
    }
    Image out = in;
    const bool expand = mode != 1 && mode != 2;
    if (expand) {
        (vertical ? out.height : out.width) += 2 * range;
    }
    out.pixels.assign(size_t(out.width) * size_t(out.height), {0, 0, 0, 0});
    const float divide = 1.0f / float(2 * range + 1);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Pixel sum{0, 0, 0, 0};
            for (int i = 0; i <= 2 * range; ++i) {
                const int offset = (expand ? -2 * range : -range) + i;
                const int sx = vertical ? x : x + offset;
                const int sy = vertical ? y + offset : y;
                const Pixel p = mode == 2 ? in.clamped(sx, sy) : in.at(sx, sy);
                for (size_t k = 0; k < 4; ++k) {
                    sum[k] += p[k];
                }
            }
            for (size_t k = 0; k < 4; ++k) {
                out.pixels[size_t(y) * size_t(out.width) + size_t(x)][k] = sum[k] * divide;
            }
        }
    }
    return out;
}

inline Image blur(Image image, int size, float aspect, int mode)
{
    int h = size, v = size;
    if (aspect > 0) {
        v = std::max(0, int((1.0f - aspect) * float(size)));
    } else if (aspect < 0) {
        h = std::max(0, int((1.0f + aspect) * float(size)));
    }
    image = boxPass(image, true, v - v / 2, mode);
    image = boxPass(image, false, h - h / 2, mode);
    image = boxPass(image, true, v / 2, mode);
    return boxPass(image, false, h / 2, mode);
}

} // namespace BlurReference
