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

// The outline of size a and blur b: direct up to 40, else walked in steps of about m.
Image outline(const Image& in, int a, int b, const Pixel& colour, const Image* pattern)
{
    Image out{in.width + 2 * a, in.height + 2 * a, {}};
    const bool direct = a <= 40;
    const int m = a / 40 + 1;
    const int o = direct ? a : (a + m) / m;
    const float limit = std::pow(float(o * b) / 100 + 1, 2.0f);
    // With a pattern the reduced walk reads the picture itself.
    const Image shrunk = direct || pattern ? in : shrink(in, m);
    const float w = float(in.width), h = float(in.height);
    const float reach = float(2 * (m - 1) + a);
    const float stepX = reach / (w * float(o)), stepY = reach / (h * float(o));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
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
            const float s = borderSmooth(sum / limit);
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
