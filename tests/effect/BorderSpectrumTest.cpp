#include "effect/builtin/BorderSpectrum.h"
#include "effect/FilterTestSupport.h"
#include "effect/builtin/BorderFilter.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

float weight(int dx, int dy, int a)
{
    return std::max(0.0f, 1 - std::min((std::sqrt(float(dx * dx + dy * dy)) - 1) / float(a), 1.0f));
}

// The radial window sum at every pixel of the (w + 2a) x (h + 2a) border, scattered from each
// texel of the picture, so a mostly transparent picture costs little even for large windows. The
// alphas are taken as the half-float picture on the GPU holds them.
std::vector<float> windowSums(const Image& in, int a)
{
    const int w = in.width + 2 * a;
    std::vector<double> sums(size_t(w) * size_t(in.height + 2 * a));
    for (int qy = 0; qy < in.height; ++qy) {
        for (int qx = 0; qx < in.width; ++qx) {
            const float alpha = halfToFloat(floatToHalf(in.at(qx, qy)[3]));
            if (alpha == 0) {
                continue;
            }
            for (int dy = -a; dy <= a; ++dy) {
                for (int dx = -a; dx <= a; ++dx) {
                    sums[size_t(qy + a - dy) * size_t(w) + size_t(qx + a - dx)] += alpha * weight(dx, dy, a);
                }
            }
        }
    }
    return {sums.begin(), sums.end()};
}

// A translucent blob with transparent corners.
Image blob(int width, int height)
{
    Image picture = BlurReference::testPicture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x == 0 || x == width - 1) && (y == 0 || y == height - 1)) {
                picture.pixels[size_t(y * width + x)] = {0, 0, 0, 0};
            }
        }
    }
    return picture;
}

// A wide strip, transparent but for a few texels at both ends and in the middle.
Image sparseStrip(int width, int height)
{
    Image picture{width, height, std::vector<Pixel>(size_t(width * height), Pixel{0, 0, 0, 0})};
    for (const auto& [x, y, a] : {std::tuple{0, 0, 1.0f}, {width - 1, height - 1, 0.5f}, {width / 2, 1, 0.75f}}) {
        picture.pixels[size_t(y * width + x)] = {a, a, a, a};
    }
    return picture;
}

class BorderSpectrumTest : public RegisteredFilterTest {
protected:
    FakeMediaCaches caches;
};

TEST(BorderSpectrumGrid, HoldsThePictureAndBothMarginsOrDeclines)
{
    struct Case {
        uint32_t width, height;
        int range;
        bool fits;
        uint32_t columns, rows;
        int split;
    };
    const Case cases[] = {
        {1920, 1080, 40, true, 2048, 1024, 540},
        {6, 5, 10, true, 32, 32, 3},
        {1, 1, 1, true, 4, 4, 1},
        {1968, 3, 40, true, 2048, 128, 2},
        {1969, 3, 40, false, 0, 0, 0},
        {8, 4000, 40, false, 0, 0, 0},
        {8, 8, 0, false, 0, 0, 0},
        {0, 8, 10, false, 0, 0, 0},
        {8, 8, 2000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto grid = Effect::BorderSpectrum::gridFor(c.width, c.height, c.range);
        ASSERT_EQ(grid.has_value(), c.fits) << c.width << "x" << c.height << " range " << c.range;
        if (grid) {
            EXPECT_EQ(grid->columns, c.columns) << c.width;
            EXPECT_EQ(grid->rows, c.rows) << c.height;
            EXPECT_EQ(grid->split, c.split) << c.height;
        }
    }
}

// The convolved sums against the window summed tap by tap, for sizes on both sides of the direct
// limit, a large one and a grid as wide as a line may be. Float transforms of these grids stay
// within 1e-3 of a sum, well below what the outline's easing can show.
TEST_F(BorderSpectrumTest, TheConvolvedSumsMatchTheWindowSums)
{
    struct Case {
        Image picture;
        int range;
    };
    const Case cases[] = {
        {blob(6, 5), 10},  {blob(6, 5), 40}, {blob(7, 4), 41},
        {blob(5, 7), 300}, {blob(1, 1), 1},  {sparseStrip(1968, 3), 40},
    };
    Effect::BorderSpectrum spectrum;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height) + " range " +
                                 std::to_string(c.range);
        const auto grid =
            Effect::BorderSpectrum::gridFor(uint32_t(c.picture.width), uint32_t(c.picture.height), c.range);
        ASSERT_TRUE(grid) << what;
        auto picture = upload(c.picture);
        auto sums = spectrum.sums(*picture, c.range, *grid);
        const std::vector<float> values = readFloatValues(service(), sums->createShaderResourceView(), 2);
        const std::vector<float> expected = windowSums(c.picture, c.range);
        const int w = c.picture.width + 2 * c.range;
        const int h = c.picture.height + 2 * c.range;
        const auto at = [&](int x, int y, int channel) {
            return y >= 0 && y < int(grid->rows) ? values[(size_t(y) * grid->columns + size_t(x)) * 2 + size_t(channel)]
                                                 : 0.0f;
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float got = at(x, y, 0) + at(x, y - grid->split, 1);
                const float e = expected[size_t(y * w + x)];
                ASSERT_NEAR(got, e, 1e-3f + 1e-5f * e) << what << " at " << x << "," << y;
            }
        }
    }
}

// Through the filter: the sizes that take the convolution draw what the window sum gives, in the
// colour and with the tiled pattern, blur 0 (a hard edge) to 100.
TEST_F(BorderSpectrumTest, TheConvolvedOutlineMatchesTheWindowOutline)
{
    struct Case {
        int size, blur;
        bool tiled;
    };
    const Case cases[] = {
        {Effect::BorderFilter::spectralFrom, 0, false},
        {Effect::BorderFilter::spectralFrom, 5, true},
        {25, 100, false},
        {40, 0, true},
        {40, 5, false},
    };
    const Image picture = blob(7, 5);
    const auto tile = caches.service.getVramCache().getResource(L"C:\\p.fake");
    ASSERT_TRUE(tile);
    const auto lock = service().context->lock();
    const Image pattern = read(*tile);
    const Pixel colour{1, 64 / 255.0f, 0, 1};
    for (const Case& c : cases) {
        const std::string what =
            "size " + std::to_string(c.size) + " blur " + std::to_string(c.blur) + (c.tiled ? " pattern" : "");
        auto effect = create(L"縁取り");
        setNumber(*effect, L"サイズ", c.size);
        setNumber(*effect, L"ぼかし", c.blur);
        setColor(*effect, L"縁色", 255, 64, 0);
        item<Effect::EffectItemFile>(*effect, L"パターン画像").path = c.tiled ? L"C:\\p.fake" : L"";
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect->filterVideo(context, upload(picture));

        const int a = c.size;
        const float limit = std::pow(float(a * c.blur) / 100 + 1, 2.0f);
        const std::vector<float> sums = windowSums(picture, a);
        Image expected{picture.width + 2 * a, picture.height + 2 * a, {}};
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                const float t = std::clamp(sums[size_t(y * expected.width + x)] / limit, 0.0f, 1.0f);
                const float s = t * t * (3 - 2 * t);
                const Pixel fill = c.tiled ? pattern.at(x % pattern.width, y % pattern.height) : colour;
                Pixel p{fill[0] * s, fill[1] * s, fill[2] * s, fill[3] * s};
                if (x >= a && y >= a && x < a + picture.width && y < a + picture.height) {
                    const Pixel in = picture.at(x - a, y - a);
                    for (size_t k = 0; k < 4; ++k) {
                        p[k] = in[k] + p[k] * (1 - in[3]);
                    }
                }
                expected.pixels.push_back(p);
            }
        }
        expectImage(read(*result), expected, 0.003f, what);
    }
}

} // namespace
