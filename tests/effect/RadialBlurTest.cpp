#include "effect/builtin/BlurFilter.h"

#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using BlurReference::Image;

namespace {

class DirectionalBlurTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        radial.createCommonResource();
        direction.createCommonResource();
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }

    Image read(Media::ResourceBuffer& buffer)
    {
        return {int(buffer.width), int(buffer.height), readHalfPixels(service(), buffer.createShaderResourceView())};
    }

    // Samples that land on a texel border may truncate to the other texel on the GPU: a few
    // pixels may differ, no more.
    static void expectImage(const Image& got, const Image& expected, const std::string& what)
    {
        ASSERT_EQ(got.width, expected.width) << what;
        ASSERT_EQ(got.height, expected.height) << what;
        size_t off = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            for (size_t k = 0; k < 4; ++k) {
                if (std::fabs(got.pixels[i][k] - expected.pixels[i][k]) >
                    0.004f + 0.002f * std::fabs(expected.pixels[i][k])) {
                    ++off;
                    break;
                }
            }
        }
        EXPECT_LE(off, got.pixels.size() / 50) << what << ": " << off << " of " << got.pixels.size() << " pixels";
    }

    Effect::BlurFilter radial;
    Effect::BlurDirectionFilter direction;
};

TEST_F(DirectionalBlurTest, RadialBlurGrowsTowardTheStreaksAndKeepsThePicturePlaced)
{
    struct Case {
        float amount, x, y;
        bool fixed;
    };
    const Case cases[] = {
        {0, 0, 0, false},
        {20, 0, 0, false},
        {80, 0, 0, false},
        {20, 3, -2, false},
        // A centre far outside still samples at least 10 times.
        {50, 400, 300, false},
        {80, 0, 0, true},
        {30, -5, 4, true},
    };
    const Image picture = BlurReference::testPicture(12, 9);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "amount " + std::to_string(c.amount) + " x " + std::to_string(c.x) + " y " +
                                 std::to_string(c.y) + (c.fixed ? " fixed" : "");
        const BlurReference::Radial expected = BlurReference::radial(picture, c.amount, c.x, c.y, c.fixed);
        if (c.amount > 0) {
            EXPECT_GE(expected.samples, 10) << what;
        }
        auto source = upload(picture);
        float centreX = 1, centreY = 2;
        auto blurred = radial.blur(*source, centreX, centreY, c.amount, c.x, c.y, c.fixed);
        expectImage(read(*blurred), expected.image, what);
        EXPECT_FLOAT_EQ(centreX, 1 + expected.centreX) << what;
        EXPECT_FLOAT_EQ(centreY, 2 + expected.centreY) << what;
        // The input stays with the caller.
        EXPECT_EQ(read(*source).pixels.size(), picture.pixels.size());
    }
}

TEST_F(DirectionalBlurTest, TheRadialCanvasStopsAtTheTextureLimit)
{
    // A centre far to the right stretches the streaks over 17,000 pixels to the left.
    auto wide = makeHalfBuffer(100, 2, std::vector<Pixel>(200, {1, 1, 1, 1}));
    const auto lock = service().context->lock();
    float centreX = 0, centreY = 0;
    auto blurred = radial.blur(*wide, centreX, centreY, 20, 70000, 0, false);
    EXPECT_EQ(blurred->width, 16384u);
    const Image flat{100, 2, std::vector<Pixel>(200, {1, 1, 1, 1})};
    const BlurReference::Radial expected = BlurReference::radial(flat, 20, 70000, 0, false);
    EXPECT_EQ(blurred->height, uint32_t(expected.image.height));
    EXPECT_FLOAT_EQ(centreX, expected.centreX);
    // The picture keeps its place at the canvas's right end, its streaks run off to the left.
    EXPECT_FLOAT_EQ(centreX, 8142);
    expectImage(read(*blurred), expected.image, "capped canvas");
    // At 80 % the canvas would be five times as wide as the picture.
    auto broad = makeHalfBuffer(3600, 1, std::vector<Pixel>(3600, {1, 1, 1, 1}));
    EXPECT_EQ(radial.blur(*broad, centreX, centreY, 80, 0, 0, true)->width, 3600u);
}

// Premultiplied colour and alpha that change slowly, so that reading between texels (the passes of
// growing step) and reading whole texels (the references) differ by a fraction of a texel's change;
// none near zero, which the test's half conversion does not take.
Image radialSmoothPicture(int width, int height)
{
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float a = 0.6f + 0.4f * std::sin(float(x) * 0.11f + float(y) * 0.07f);
            image.pixels.push_back({a * (0.5f + 0.4f * std::sin(float(x) * 0.05f)),
                                    a * (0.5f + 0.4f * std::cos(float(y) * 0.09f)),
                                    a * (0.5f + 0.4f * std::sin(float(x + y) * 0.03f)), a});
        }
    }
    return image;
}

TEST_F(DirectionalBlurTest, LongRadialLinesAreTheExactMeanAlongTheLine)
{
    struct Case {
        int width, height;
        float amount, x, y;
        bool fixed;
        double worst, mean;
    };
    // Every case has millions of line samples, past the single pass: the item's maximum (lines four
    // times as long as the picture), 閃光's amount, a fixed canvas, centres outside the picture. Near
    // the centre a line spans a texel or two, where reading between texels shows most; a strip a few
    // texels tall meets its lines at grazing angles, where it moves the edge most. A misplaced canvas,
    // a wrong weight or a clamped edge moves the mean over the whole canvas.
    const Case cases[] = {
        {96, 72, 80, 0, 0, false, 0.025, 0.002},
        {96, 72, 75, 5, -3, false, 0.025, 0.002},
        {200, 150, 80, 0, 0, true, 0.025, 0.002},
        {96, 72, 50, 150, -100, false, 0.025, 0.002},
        {200, 150, 50, 300, 100, true, 0.025, 0.002},
        {400, 4, 80, 0, 0, false, 0.08, 0.008},
        // 閃光's centre at its item's end, two picture heights or widths beyond the picture: the
        // passes draw only the rays' cone of the canvas they grow, the rest stays transparent.
        {96, 54, 75, 0, 100, false, 0.025, 0.002},
        {96, 54, 75, -100, 0, false, 0.025, 0.002},
        {96, 54, 75, 100, -100, false, 0.025, 0.002},
    };
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " amount " +
                                 std::to_string(c.amount) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                                 (c.fixed ? " fixed" : "");
        const Image picture = radialSmoothPicture(c.width, c.height);
        const BlurReference::Radial expected = BlurReference::radialLineMean(picture, c.amount, c.x, c.y, c.fixed);
        const BlurReference::Radial sampled = BlurReference::radial(picture, c.amount, c.x, c.y, c.fixed, false);
        ASSERT_GT(double(sampled.samples) * sampled.image.width * sampled.image.height,
                  Effect::BlurFilter::directSamples)
            << what;
        auto source = upload(picture);
        float centreX = 0, centreY = 0;
        const Image got = read(*radial.blur(*source, centreX, centreY, c.amount, c.x, c.y, c.fixed));
        EXPECT_FLOAT_EQ(centreX, expected.centreX) << what;
        EXPECT_FLOAT_EQ(centreY, expected.centreY) << what;
        ASSERT_EQ(got.width, expected.image.width) << what;
        ASSERT_EQ(got.height, expected.image.height) << what;
        double worst = 0, total = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            for (size_t k = 0; k < 4; ++k) {
                const double d = std::fabs(got.pixels[i][k] - expected.image.pixels[i][k]);
                worst = std::max(worst, d);
                total += d;
            }
        }
        EXPECT_LT(worst, c.worst) << what;
        EXPECT_LT(total / double(got.pixels.size() * 4), c.mean) << what;
    }
}

TEST_F(DirectionalBlurTest, DirectionBlurReachesTheLengthOnBothSides)
{
    struct Case {
        float length, angle;
        bool fixed;
    };
    // A length past the diagonal limits the samples, not the growth.
    const Case cases[] = {{0, 0, false}, {4, 0, false}, {4, 90, false}, {6, 30, false}, {5, 45, true}, {40, 0, false}};
    const Image picture = BlurReference::testPicture(10, 8);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "length " + std::to_string(c.length) + " angle " + std::to_string(c.angle) + (c.fixed ? " fixed" : "");
        auto source = upload(picture);
        auto blurred = direction.blur(*source, c.length, c.angle, 1, c.fixed);
        expectImage(read(*blurred), BlurReference::direction(picture, c.length, c.angle, 1, c.fixed), what);
    }
    // Angle 0 blurs only vertically: a column grows in height only.
    auto column = upload(BlurReference::testPicture(1, 8));
    auto vertical = direction.blur(*column, 3, 0, 1, false);
    EXPECT_EQ(vertical->width, 1u);
    EXPECT_EQ(vertical->height, 14u);
}

TEST_F(DirectionalBlurTest, LongDirectionBlursAlongAnAxisSlideToWhatTheirSamplesGive)
{
    // From 16 samples the blur slides along the canvas's lines; along an axis, with a texel between
    // samples, that is the sampling itself.
    struct Case {
        float length, angle;
        bool fixed;
    };
    const Case cases[] = {{16, 0, false}, {20, 90, false}, {23, 180, true}, {30, -90, false}, {40, 0, true}};
    const Image picture = BlurReference::testPicture(36, 44);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "length " + std::to_string(c.length) + " angle " + std::to_string(c.angle) + (c.fixed ? " fixed" : "");
        auto source = upload(picture);
        auto blurred = direction.blur(*source, c.length, c.angle, 1, c.fixed);
        expectImage(read(*blurred), BlurReference::direction(picture, c.length, c.angle, 1, c.fixed), what);
    }
}

TEST_F(DirectionalBlurTest, SlantedLongDirectionBlursSlideAlongTheCanvasLines)
{
    // Steep and shallow, either way along the major axis, samples sparser than texels (a length past
    // the picture's diagonal of 25) and a fixed canvas.
    struct Case {
        float length, angle;
        bool fixed;
    };
    const Case cases[] = {{18, 30, false}, {24, -70, false}, {20, 135, true}, {60, 10, false}, {17, 250, false}};
    const Image picture = BlurReference::testPicture(20, 15);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "length " + std::to_string(c.length) + " angle " + std::to_string(c.angle) + (c.fixed ? " fixed" : "");
        const float a = c.angle * 0.017453292f;
        const float dx = -std::sin(a) * c.length, dy = std::cos(a) * c.length;
        const Image canvas{c.fixed ? 20 : 20 + 2 * int(std::ceil(std::fabs(dx))),
                           c.fixed ? 15 : 15 + 2 * int(std::ceil(std::fabs(dy))),
                           {}};
        const int n = int(std::ceil(std::min(c.length, std::hypot(20.0f, 15.0f))));
        Image expected = canvas;
        expected.pixels.assign(size_t(canvas.width) * size_t(canvas.height), Pixel{0, 0, 0, 0});
        expected =
            BlurReference::slidStreak(expected, picture, n, dx / float(n), dy / float(n), 1, {1, 0, -1, 0}, true);
        auto source = upload(picture);
        BlurReference::expectImage(read(*direction.blur(*source, c.length, c.angle, 1, c.fixed)), expected, 0.002f,
                                   what);
    }
}

TEST_F(DirectionalBlurTest, TheRadialBlurIsReachedThroughTheRegistry)
{
    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry(mainStore, effectConf);
    const auto& shared = registry.getDefaultEffect<Effect::BlurFilter>(L"放射ブラー");
    const Image picture = BlurReference::testPicture(8, 6);
    const auto lock = service().context->lock();
    auto source = upload(picture);
    float centreX = 0, centreY = 0;
    expectImage(read(*shared.blur(*source, centreX, centreY, 40, 1, 1, false)),
                BlurReference::radial(picture, 40, 1, 1, false).image, "through the registry");
}

} // namespace
