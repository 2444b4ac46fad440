#include "effect/builtin/BorderFilter.h"
#include "effect/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

float borderSmooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Bilinear at normalised coordinates, transparent past the edges.
float sampledAlpha(const Image& image, float u, float v)
{
    const float x = u * float(image.width) - 0.5f, y = v * float(image.height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    return (image.at(x0, y0)[3] * (1 - fx) + image.at(x0 + 1, y0)[3] * fx) * (1 - fy) +
           (image.at(x0, y0 + 1)[3] * (1 - fx) + image.at(x0 + 1, y0 + 1)[3] * fx) * fy;
}

// The box shrink by m, edges clamped, ceil(w / m) x ceil(h / m).
Image shrink(const Image& in, int m)
{
    Image out{(in.width + m - 1) / m, (in.height + m - 1) / m, {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Pixel sum{0, 0, 0, 0};
            for (int j = 0; j < m; ++j) {
                for (int i = 0; i < m; ++i) {
                    const Pixel p = in.clamped(x * m + i, y * m + j);
                    for (size_t k = 0; k < 4; ++k) {
                        sum[k] += p[k] / float(m * m);
                    }
                }
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

// The outline's cover at border pixel (x, y) for size a and blur b: direct up to 40, else walked in
// steps of about m over the shrunk picture (or, with a pattern, the picture itself).
float outlineCover(const Image& in, const Image& shrunk, int a, int b, int x, int y)
{
    const bool direct = a <= 40;
    const int m = a / 40 + 1;
    const int o = direct ? a : (a + m) / m;
    const float limit = std::pow(float(o * b) / 100 + 1, 2.0f);
    const float w = float(in.width), h = float(in.height);
    const float reach = float(2 * (m - 1) + a);
    const float stepX = reach / (w * float(o)), stepY = reach / (h * float(o));
    float sum = 0;
    for (int dy = -o; dy <= o; ++dy) {
        for (int dx = -o; dx <= o; ++dx) {
            const float d = std::sqrt(float(dx * dx + dy * dy));
            if (direct) {
                sum += in.at(x - a + dx, y - a + dy)[3] * (1 - std::min((d - 1) / float(a), 1.0f));
            } else {
                const float u = (float(x) + 0.5f) / w - float(a) / w + float(dx) * stepX;
                const float v = (float(y) + 0.5f) / h - float(a) / h + float(dy) * stepY;
                sum += sampledAlpha(shrunk, u, v) * (1 - std::min((d - 0.5f) / float(o), 1.0f));
            }
        }
    }
    return borderSmooth(sum / limit);
}

// The picture the walk reads.
Image walkedPicture(const Image& in, int a, const Image* pattern)
{
    return a <= 40 || pattern ? in : shrink(in, a / 40 + 1);
}

// The outline of size a and blur b.
Image outline(const Image& in, int a, int b, const Pixel& colour, const Image* pattern)
{
    Image out{in.width + 2 * a, in.height + 2 * a, {}};
    const Image shrunk = walkedPicture(in, a, pattern);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const float s = outlineCover(in, shrunk, a, b, x, y);
            const Pixel fill = pattern ? pattern->at(x % pattern->width, y % pattern->height) : colour;
            out.pixels.push_back({fill[0] * s, fill[1] * s, fill[2] * s, fill[3] * s});
        }
    }
    return out;
}

// The picture over its outline.
Image bordered(const Image& in, int a, int b, const Pixel& colour, const Image* pattern)
{
    Image out = outline(in, a, b, colour, pattern);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            Pixel& p = out.pixels[size_t((y + a) * out.width + x + a)];
            const Pixel s = in.at(x, y);
            for (size_t k = 0; k < 4; ++k) {
                p[k] = s[k] + p[k] * (1 - s[3]);
            }
        }
    }
    return out;
}

class BorderFilterTest : public RegisteredFilterTest {
protected:
    FakeMediaCaches caches;
};

TEST_F(BorderFilterTest, TheOutlineFollowsSizeBlurColourAndPattern)
{
    struct Case {
        double size, blur;
        const wchar_t* pattern;
    };
    // 41 is the first size of the reduced path (m = 2); a pattern that cannot be read draws
    // the colour.
    const Case cases[] = {
        {0, 5, L""},
        {1, 0, L""},
        {3, 0, L""},
        {4, 50, L""},
        {40, 5, L""},
        {41, 5, L""},
        {41, 0, L"C:\\p.fake"},
        {3, 20, L"C:\\p.fake"},
        {3, 20, L"C:\\missing.fake"},
    };
    // A translucent disc-like blob inside a transparent margin.
    Image picture = BlurReference::testPicture(6, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            if ((x == 0 || x == 5) && (y == 0 || y == 4)) {
                picture.pixels[size_t(y * 6 + x)] = {0, 0, 0, 0};
            }
        }
    }
    const auto tile = caches.service.getVramCache().getResource(L"C:\\p.fake");
    ASSERT_TRUE(tile);
    const auto lock = service().context->lock();
    const Image pattern = read(*tile);
    for (const Case& c : cases) {
        const std::string what =
            "size " + std::to_string(c.size) + " blur " + std::to_string(c.blur) + (c.pattern[0] ? " pattern" : "");
        auto effect = create(L"縁取り");
        setNumber(*effect, L"サイズ", c.size);
        setNumber(*effect, L"ぼかし", c.blur);
        setColor(*effect, L"縁色", 255, 64, 0);
        item<Effect::EffectItemFile>(*effect, L"パターン画像").path = c.pattern;
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect->filterVideo(context, upload(picture));
        const bool tiled = std::wstring(c.pattern) == L"C:\\p.fake";
        const Image expected = c.size == 0 ? picture
                                           : bordered(picture, int(c.size), int(c.blur), {1, 64 / 255.0f, 0, 1},
                                                      tiled ? &pattern : nullptr);
        // The reduced path samples through the bilinear filter.
        expectImage(read(*result), expected, c.size > 40 ? 0.01f : 0.003f, what);
    }
}

// The reduced walk is drawn from convolutions, one a phase of the pixels' texel positions: up to
// the largest size, on pictures smaller than the size, wider than the phases' planes can hold
// (blended between phases, so a little looser), with a pattern, and on a transparent picture.
// Pixels on a lattice across the whole border are checked against the walk tap by tap.
TEST_F(BorderFilterTest, LargeSizesDrawTheWalkedOutline)
{
    struct Case {
        int width, height, size, blur;
        bool tiled, transparent;
        float tolerance;
    };
    const Case cases[] = {
        {7, 5, 123, 30, true, false, 0.003f},
        {9, 4, 80, 100, false, false, 0.003f},
        {1000, 3, 500, 0, false, false, 0.006f},
        {5, 5, 200, 5, false, true, 0.003f},
    };
    const auto tile = caches.service.getVramCache().getResource(L"C:\\p.fake");
    ASSERT_TRUE(tile);
    const auto lock = service().context->lock();
    const Image pattern = read(*tile);
    const Pixel colour{1, 64 / 255.0f, 0, 1};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                                 std::to_string(c.size) + " blur " + std::to_string(c.blur) +
                                 (c.tiled ? " pattern" : "") + (c.transparent ? " transparent" : "");
        Image picture = BlurReference::testPicture(c.width, c.height);
        if (c.transparent) {
            std::fill(picture.pixels.begin(), picture.pixels.end(), Pixel{0, 0, 0, 0});
        }
        auto effect = create(L"縁取り");
        setNumber(*effect, L"サイズ", c.size);
        setNumber(*effect, L"ぼかし", c.blur);
        setColor(*effect, L"縁色", 255, 64, 0);
        item<Effect::EffectItemFile>(*effect, L"パターン画像").path = c.tiled ? L"C:\\p.fake" : L"";
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        const Image got = read(*effect->filterVideo(context, upload(picture)));
        const int a = c.size;
        ASSERT_EQ(got.width, c.width + 2 * a) << what;
        ASSERT_EQ(got.height, c.height + 2 * a) << what;
        const Image walked = walkedPicture(picture, a, c.tiled ? &pattern : nullptr);
        float covered = 0;
        for (int y = 0; y < got.height; y += 7) {
            for (int x = 0; x < got.width; x += 11) {
                const bool inside = x >= a && y >= a && x < a + c.width && y < a + c.height;
                if (inside) {
                    continue;
                }
                const float s = outlineCover(picture, walked, a, c.blur, x, y);
                covered += s;
                const Pixel fill = c.tiled ? pattern.at(x % pattern.width, y % pattern.height) : colour;
                for (size_t k = 0; k < 4; ++k) {
                    ASSERT_NEAR(got.at(x, y)[k], fill[k] * s, c.tolerance + 0.003f * fill[k] * s)
                        << what << " at " << x << "," << y << " channel " << k;
                }
            }
        }
        // The lattice crosses the outline, not only its empty margin.
        EXPECT_EQ(covered > 0, !c.transparent) << what;
    }
}

TEST_F(BorderFilterTest, ThePatternIsRequestedBeforeTheFrameIsDrawn)
{
    auto effect = create(L"縁取り");
    item<Effect::EffectItemFile>(*effect, L"パターン画像").path = L"C:\\early.fake";
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    effect->preInputVideo(context);
    caches.service.getImageCache().preload().worker().waitIdle();
    EXPECT_EQ(caches.media.videoReadsOf(L"C:\\early.fake|0|0"), 1);
}

} // namespace
