#pragma once

// CPU references of the blur passes, on straight float images of premultiplied pixels.
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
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

// A read-back of a pixel-format buffer.
inline Image read(Media::Direct3DService& service, Media::ResourceBuffer& buffer)
{
    return {int(buffer.width), int(buffer.height), readHalfPixels(service, buffer.createShaderResourceView())};
}

// Every channel within tolerance plus 0.3 % of its value (the half-float working format).
inline void expectImage(const Image& got, const Image& expected, float tolerance, const std::string& what)
{
    ASSERT_EQ(got.width, expected.width) << what;
    ASSERT_EQ(got.height, expected.height) << what;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        for (size_t k = 0; k < 4; ++k) {
            const float e = expected.pixels[i][k];
            ASSERT_NEAR(got.pixels[i][k], e, tolerance + 0.003f * std::fabs(e))
                << what << " pixel " << i % size_t(got.width) << "," << i / size_t(got.width) << " channel " << k;
        }
    }
}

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

struct Radial {
    Image image;
    int samples;
    float centreX, centreY;
};

// The radial blur: the canvas reach, the sample count and the mean along the line to the centre.
// withPixels false works out the canvas and the offsets only.
inline Radial radial(const Image& in, float amount, float x, float y, bool fixed, bool withPixels = true)
{
    const int w = in.width, h = in.height;
    if (amount <= 0) {
        return {in, 0, 0, 0};
    }
    const float cx = float(w) * 0.5f + x, cy = float(h) * 0.5f + y;
    const float k = 100.0f / (100.0f - amount);
    int left = std::min(0, int(cx - k * cx - 0.5f));
    int top = std::min(0, int(cy - k * cy - 0.5f));
    int right = std::max(w, int(cx - (cx - float(w)) * k + 0.5f));
    int bottom = std::max(h, int(cy - (cy - float(h)) * k + 0.5f));
    const int gx = std::max(std::abs(left), right - w), gy = std::max(std::abs(top), bottom - h);
    const int n = std::max(10, int(std::hypot(float(std::min(gx, w)), float(std::min(gy, h)))));
    Radial result{{}, n, 0, 0};
    if (fixed) {
        left = top = 0;
        right = w;
        bottom = h;
    } else {
        right = std::max(std::min(right, left + 16384), w);
        left = std::max(left, right - 16384);
        bottom = std::max(std::min(bottom, top + 16384), h);
        top = std::max(top, bottom - 16384);
        result.centreX = -float(right - w + left) * 0.5f;
        result.centreY = -float(bottom - h + top) * 0.5f;
    }
    Image& out = result.image;
    out.width = right - left;
    out.height = bottom - top;
    if (!withPixels) {
        return result;
    }
    const float step = amount * 0.01f / float(n);
    for (int oy = 0; oy < out.height; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            const float px = float(ox) + 0.5f + float(left), py = float(oy) + 0.5f + float(top);
            const float dx = (cx - px) * step, dy = (cy - py) * step;
            Pixel sum{0, 0, 0, 0};
            for (int i = 0; i < n; ++i) {
                const Pixel p = in.at(int(px + dx * float(i)), int(py + dy * float(i)));
                for (size_t c = 0; c < 4; ++c) {
                    sum[c] += p[c];
                }
            }
            for (float& c : sum) {
                c /= float(n);
            }
            out.pixels.push_back(sum);
        }
    }
    return result;
}

// The exact mean of the picture along the segment from (x0, y0) to (x1, y1): each texel weighs the
// length of the segment inside it.
inline Pixel segmentMean(const Image& in, double x0, double y0, double x1, double y1)
{
    std::vector<double> cuts{0, 1};
    for (const auto& [a, b] : {std::pair{x0, x1}, std::pair{y0, y1}}) {
        for (double line = std::ceil(std::min(a, b)); a != b && line < std::max(a, b); ++line) {
            cuts.push_back((line - a) / (b - a));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    Pixel sum{0, 0, 0, 0};
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double t = (cuts[i] + cuts[i + 1]) / 2;
        const Pixel p = in.at(int(std::floor(x0 + (x1 - x0) * t)), int(std::floor(y0 + (y1 - y0) * t)));
        for (size_t c = 0; c < 4; ++c) {
            sum[c] += float(p[c] * (cuts[i + 1] - cuts[i]));
        }
    }
    return sum;
}

// The radial blur as its name promises, free of any sample count: on radial's canvas, each pixel
// the exact mean of the picture along its line amount percent of the way to the centre.
inline Radial radialLineMean(const Image& in, float amount, float x, float y, bool fixed)
{
    Radial result = radial(in, amount, x, y, fixed, false);
    if (amount <= 0) {
        return result;
    }
    const double cx = in.width * 0.5 + x, cy = in.height * 0.5 + y, a = std::min(amount, 99.0f) * 0.01;
    const int left = fixed ? 0 : int(std::lround((in.width - result.image.width) * 0.5 - result.centreX));
    const int top = fixed ? 0 : int(std::lround((in.height - result.image.height) * 0.5 - result.centreY));
    for (int oy = 0; oy < result.image.height; ++oy) {
        for (int ox = 0; ox < result.image.width; ++ox) {
            const double px = ox + 0.5 + left, py = oy + 0.5 + top;
            result.image.pixels.push_back(segmentMean(in, px, py, px + (cx - px) * a, py + (cy - py) * a));
        }
    }
    return result;
}

// The direction blur: parabolic weights forward and backward along (−sin a, cos a)·length.
inline Image direction(const Image& in, float length, float degrees, float ratio, bool fixed)
{
    if (length <= 0) {
        return in;
    }
    const float a = degrees * 0.017453292f;
    const float dx = -std::sin(a) * length, dy = std::cos(a) * length;
    const float w = float(in.width), h = float(in.height);
    Image out;
    out.width = int(fixed ? w : w + 2 * std::ceil(std::fabs(dx)));
    out.height = int(fixed ? h : h + 2 * std::ceil(std::fabs(dy)));
    const int n = int(std::max(5.0f, std::ceil(std::min(length, std::hypot(w, h)))));
    const float sx = dx / float(n), sy = dy / float(n);
    const float offsetX = (w - float(out.width)) * 0.5f, offsetY = (h - float(out.height)) * 0.5f;
    for (int oy = 0; oy < out.height; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            const float qx = float(ox) + 0.5f + offsetX, qy = float(oy) + 0.5f + offsetY;
            Pixel sum = in.at(int(qx), int(qy));
            float weights = 1;
            for (int i = 1; i < n; ++i) {
                const float weight = 1 - float(i * i) / (float(n) * float(n));
                const Pixel f = in.at(int(qx + sx * float(i)), int(qy + sy * float(i)));
                const Pixel b = in.at(int(qx - sx * (float(i) * ratio)), int(qy - sy * (float(i) * ratio)));
                for (size_t c = 0; c < 4; ++c) {
                    sum[c] += (f[c] + b[c]) * weight;
                }
                weights += 2 * weight;
            }
            for (float& c : sum) {
                c /= weights;
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

// A streak of n samples (sx, sy) apart, forward and backward times as far backward, slid along the
// canvas's digital lines: the pixel's line is minor - floor(slope · major + 0.5); sample i weighs
// falloff(i / n) (a cubic, lowest power first) and the samples' weights spread over the texels
// they cross (a sample every spacing texels of the major axis), each texel's weight summed
// directly. The light is centred on the canvas; the streak alone comes back, the canvas's size.
// With truncated, position -1 of an axis reads texel 0, as truncating sample positions does.
inline Image slidStreak(const Image& canvas, const Image& light, int n, float sx, float sy, float backward,
                        const std::array<double, 4>& falloff, bool truncated = false)
{
    const auto read = [&](int x, int y) {
        return truncated ? light.at(x == -1 ? 0 : x, y == -1 ? 0 : y) : light.at(x, y);
    };
    const auto at = [&falloff](double t) { return falloff[0] + t * (falloff[1] + t * (falloff[2] + t * falloff[3])); };
    const bool alongX = std::fabs(sx) >= std::fabs(sy);
    const float major = alongX ? sx : sy;
    const float slope = (alongX ? sy : sx) / major;
    // Weights at distances 1, 2, ... of one side; the centre's weight apart.
    const auto side = [&](double spacing) {
        std::vector<double> weights;
        const double reach = n * spacing;
        for (int d = 1; d < reach; ++d) {
            weights.push_back(at(d / reach) / spacing);
        }
        return weights;
    };
    const double spacing = std::fabs(major);
    const std::vector<double> forward = side(spacing);
    std::vector<double> behind;
    double centre = 1 / spacing;
    if (n * spacing * backward > 1) {
        behind = side(spacing * backward);
    } else {
        for (int i = 1; i < n; ++i) {
            centre += at(double(i) / n);
        }
    }
    double total = centre;
    for (const double w : forward) {
        total += w;
    }
    for (const double w : behind) {
        total += w;
    }
    const std::vector<double>& plus = major > 0 ? forward : behind;
    const std::vector<double>& minus = major > 0 ? behind : forward;
    const int ox = (light.width - canvas.width) / 2, oy = (light.height - canvas.height) / 2;
    const auto shift = [slope](int m) { return int(std::floor(slope * float(m) + 0.5f)); };
    Image streak = canvas;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const int m = alongX ? x : y;
            const int line = (alongX ? y : x) - shift(m);
            const auto texel = [&](int d) {
                const int a = m + d, b = line + shift(a);
                return alongX ? read(a + ox, b + oy) : read(b + ox, a + oy);
            };
            std::array<double, 4> sum{};
            const auto add = [&](const Pixel& p, double w) {
                for (size_t k = 0; k < 4; ++k) {
                    sum[k] += p[k] * w;
                }
            };
            add(texel(0), centre);
            for (size_t d = 1; d <= plus.size(); ++d) {
                add(texel(int(d)), plus[d - 1]);
            }
            for (size_t d = 1; d <= minus.size(); ++d) {
                add(texel(-int(d)), minus[d - 1]);
            }
            for (size_t k = 0; k < 4; ++k) {
                streak.pixels[size_t(y * canvas.width + x)][k] = float(sum[k] / total);
            }
        }
    }
    return streak;
}

} // namespace BlurReference
