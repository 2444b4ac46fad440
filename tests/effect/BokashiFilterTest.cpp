/*
 * Checks the blur filter's GPU passes against CPU results from BlurReference. It covers single box
 * passes on pixel and compute shaders, the running-sum passes, the full two-stage blur over sizes,
 * aspects and modes, reuse of pooled canvases, the largest size, the light-strength curve, and
 * access through the effect registry. Each test takes the service context's lock before GPU work.
 * It uploads pictures as half-float buffers, reads the results back and compares them within a
 * tolerance.
 */
#include "effect/builtin/BokashiFilter.h"

#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

// The filter's modes in the order of the reference's numbers.
constexpr Effect::BlurMode blurModes[] = {Effect::BlurMode::Expand, Effect::BlurMode::FixedTransparent,
                                          Effect::BlurMode::FixedClamp};

class BlurTest : public Direct3DTest {
protected:
    // The common resource must exist before any test dereferences getCommonResource() or calls
    // shareResource(filter).
    void SetUp() override { filter.createCommonResource(); }

    // Each filter call hands over a unique_ptr, so every call needs a freshly uploaded buffer even
    // when the picture is the same.
    static std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }

    Effect::BokashiFilter filter;
};

TEST_F(BlurTest, BoxPassesOfEveryModeMatchTheReferenceOnPixelAndComputeShaders)
{
    const Image picture = BlurReference::testPicture(9, 7);
    auto& passes = *filter.getCommonResource();
    const auto lock = service().context->lock();
    // Mode numbers 0 to 2 are the reference's numbering and index blurModes.
    for (int mode = 0; mode <= 2; ++mode) {
        for (const bool vertical : {false, true}) {
            for (const int range : {0, 1, 2, 7}) {
                const Image expected = BlurReference::boxPass(picture, vertical, range, mode);
                // Pass tables hold six entries, two per mode with the vertical one second; for
                // example, mode 2 vertical is index 5.
                const size_t index = size_t(mode * 2 + (vertical ? 1 : 0));
                // The size comes from the expected picture, because in mode 0 a pass lengthens the
                // blurred axis while the other modes keep it.
                const uint32_t w = uint32_t(expected.width), h = uint32_t(expected.height);
                const std::string what = "mode " + std::to_string(mode) + (vertical ? " vertical" : " horizontal") +
                                         " range " + std::to_string(range);
                // Both shader paths run on the same input and must each match the same CPU pass.
                auto pixel = filter.blurPixelShader(upload(picture), passes.pixelPasses[index], w, h, range);
                expectImage(BlurReference::read(service(), *pixel), expected, 0.002f, what + " pixel");
                auto compute =
                    filter.blurComputeShader(upload(picture), passes.computePasses[index], w, h, range, vertical);
                expectImage(BlurReference::read(service(), *compute), expected, 0.002f, what + " compute");
            }
        }
    }
}

TEST_F(BlurTest, RunningSumPassesGiveThePixelPassesSumsAcrossSegments)
{
    // Lines longer than a segment, ranges below, at and beyond half a segment, each mode and axis.
    const Image picture = BlurReference::testPicture(203, 141);
    auto& passes = *filter.getCommonResource();
    const auto lock = service().context->lock();
    for (int mode = 0; mode <= 2; ++mode) {
        for (const bool vertical : {false, true}) {
            for (const int range : {1, 19, 31, 32, 33, 100, 250}) {
                // Only mode 0 grows the line, by the range on each side; range 19 horizontal gives
                // w = 203 + 38 = 241.
                const int growth = mode == 0 ? 2 * range : 0;
                const uint32_t w = uint32_t(picture.width + (vertical ? 0 : growth));
                const uint32_t h = uint32_t(picture.height + (vertical ? growth : 0));
                const size_t index = size_t(mode * 2 + (vertical ? 1 : 0));
                const std::string what = "mode " + std::to_string(mode) + (vertical ? " vertical" : " horizontal") +
                                         " range " + std::to_string(range);
                // The reference here is the pixel-shader pass rather than the CPU, so the
                // running-sum path is held to the pixel path's own results at the tighter 0.001.
                const Image expected = BlurReference::read(
                    service(), *filter.blurPixelShader(upload(picture), passes.pixelPasses[index], w, h, range));
                auto sliding = filter.boxPass(upload(picture), blurModes[mode], vertical, w, h, range);
                expectImage(BlurReference::read(service(), *sliding), expected, 0.001f, what);
            }
        }
    }
}

TEST_F(BlurTest, TheTwoStageBlurFollowsSizeAspectAndMode)
{
    const Image picture = BlurReference::testPicture(9, 7);
    const auto lock = service().context->lock();
    for (int mode = 0; mode <= 2; ++mode) {
        for (const int size : {0, 1, 2, 7}) {
            for (const float aspect : {-1.0f, 0.0f, 0.5f, 1.0f}) {
                const std::string what = "mode " + std::to_string(mode) + " size " + std::to_string(size) + " aspect " +
                                         std::to_string(aspect);
                const Image expected = BlurReference::blur(picture, size, aspect, mode);
                auto blurred = filter.blur(upload(picture), size, aspect, blurModes[mode]);
                expectImage(BlurReference::read(service(), *blurred), expected, 0.002f, what);
                if (mode == 0) {
                    // A negative aspect shortens the horizontal range and a positive one the
                    // vertical; size 7, aspect 0.5 gives v = int(0.5 * 7) = 3 and a height of 7 +
                    // 6 = 13, while aspect -1 gives h = 0 and keeps width 9.
                    const int h = aspect < 0 ? int((1 + aspect) * float(size)) : size;
                    const int v = aspect > 0 ? int((1 - aspect) * float(size)) : size;
                    EXPECT_EQ(blurred->width, uint32_t(9 + 2 * h)) << what;
                    EXPECT_EQ(blurred->height, uint32_t(7 + 2 * v)) << what;
                } else {
                    // Fixed modes never change the size, whatever the size and aspect.
                    EXPECT_EQ(blurred->width, 9u) << what;
                }
            }
        }
    }
}

TEST_F(BlurTest, LargeBlursTakeTheComputePassesWithTheSameResult)
{
    // Ranges wider than the picture, in each mode.
    const Image picture = BlurReference::testPicture(40, 30);
    const auto lock = service().context->lock();
    for (int mode = 0; mode <= 2; ++mode) {
        // Aspect -0.01 makes the horizontal range int(0.99 * 100) = 99 against 100 vertically, so
        // the two axes differ.
        for (const float aspect : {-0.01f, 0.0f}) {
            const std::string what = "mode " + std::to_string(mode) + " aspect " + std::to_string(aspect);
            const Image expected = BlurReference::blur(picture, 100, aspect, mode);
            expectImage(BlurReference::read(service(), *filter.blur(upload(picture), 100, aspect, blurModes[mode])),
                        expected, 0.0005f, what);
        }
    }
    // The plain box blur, narrow and wider than the picture.
    const Image small = BlurReference::testPicture(5, 4);
    for (const unsigned radius : {3u, 200u}) {
        // The box blur's reference is a vertical then a horizontal growing pass of the same
        // radius; radius 200 far exceeds the 5 x 4 picture.
        const Image expected =
            BlurReference::boxPass(BlurReference::boxPass(small, true, int(radius), 0), false, int(radius), 0);
        expectImage(BlurReference::read(service(), *filter.boxBlur(upload(small), radius)), expected, 0.0005f,
                    "box radius " + std::to_string(radius));
    }
}

TEST_F(BlurTest, BlursOfEverySizeMatchTheReference)
{
    // Sizes from none to past the picture, odd ones whose halves differ, translucent pixels, on
    // pictures of odd sizes, a single row and a single column.
    struct Case {
        int width, height, size, mode;
    };
    // Each case is width, height, blur size and mode number; 1 x 1 with size 7 is the smallest
    // picture.
    const Case cases[] = {
        {37, 23, 0, 0},   {37, 23, 1, 0},   {37, 23, 19, 0},  {37, 23, 19, 2},  {37, 23, 3, 1},
        {37, 23, 199, 0}, {37, 23, 200, 2}, {37, 23, 500, 1}, {37, 23, 500, 0}, {129, 67, 19, 0},
        {129, 67, 77, 2}, {129, 1, 19, 0},  {1, 129, 19, 2},  {1, 1, 7, 0},
    };
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                                 std::to_string(c.size) + " mode " + std::to_string(c.mode);
        const Image picture = BlurReference::testPicture(c.width, c.height);
        const Image expected = BlurReference::blur(picture, c.size, 0, c.mode);
        expectImage(BlurReference::read(service(), *filter.blur(upload(picture), c.size, 0, blurModes[c.mode])),
                    expected, 0.001f, what);
    }
}

TEST_F(BlurTest, EachAxisTwoBoxesInOnePassKeepTheFourPassesSums)
{
    // Both boxes of an axis run in one pass: lines longer than a segment, second ranges of none,
    // below, at and beyond a segment and past the picture, and a clamped or transparent edge
    // reached by both boxes.
    const Image picture = BlurReference::testPicture(203, 141);
    const auto lock = service().context->lock();
    for (int mode = 0; mode <= 2; ++mode) {
        // Sizes run from a single texel to well past the 141-row height, in each mode and with
        // equal or unequal axes.
        for (const int size : {1, 3, 19, 64, 129, 301}) {
            for (const float aspect : {0.0f, 0.5f, -0.7f}) {
                const std::string what = "mode " + std::to_string(mode) + " size " + std::to_string(size) + " aspect " +
                                         std::to_string(aspect);
                const Image expected = BlurReference::blur(picture, size, aspect, mode);
                expectImage(
                    BlurReference::read(service(), *filter.blur(upload(picture), size, aspect, blurModes[mode])),
                    expected, 0.001f, what);
            }
        }
    }
}

TEST_F(BlurTest, GrowingBlursOnReusedCanvasesReadOnlyTheirOwnPixels)
{
    // The growing passes take turns on two canvases of the final size from the texture pool: a
    // blur right after one of an opaque white picture of the same size gets its canvases, and
    // must read nothing of what that one left in them.
    Image white = BlurReference::testPicture(37, 23);
    // An opaque white picture of the same size leaves bright values in the canvases, so any stale
    // read shows up in the comparison.
    for (Pixel& p : white.pixels) {
        p = {1, 1, 1, 1};
    }
    const Image picture = BlurReference::testPicture(37, 23);
    const auto lock = service().context->lock();
    for (const int size : {1, 2, 19, 40}) {
        for (const float aspect : {0.0f, 0.5f, -0.5f}) {
            const std::string what = "size " + std::to_string(size) + " aspect " + std::to_string(aspect);
            // The result is released at once, so its canvases can go back to the pool before the
            // blur that is checked.
            filter.blur(upload(white), size, aspect, Effect::BlurMode::Expand).reset();
            const Image expected = BlurReference::blur(picture, size, aspect, 0);
            expectImage(
                BlurReference::read(service(), *filter.blur(upload(picture), size, aspect, Effect::BlurMode::Expand)),
                expected, 0.001f, what);
        }
    }
}

TEST_F(BlurTest, TheLargestSizeMatchesTheReference)
{
    // 範囲 at its maximum: far past a picture that keeps its size, clamped or transparent.
    const Image picture = BlurReference::testPicture(37, 23);
    const auto lock = service().context->lock();
    for (const int mode : {1, 2}) {
        // Size 1000 is far wider than 37 x 23, and modes 1 and 2 keep that size.
        const Image expected = BlurReference::blur(picture, 1000, 0, mode);
        expectImage(BlurReference::read(service(), *filter.blur(upload(picture), 1000, 0, blurModes[mode])), expected,
                    0.001f, "mode " + std::to_string(mode));
    }
    // Growing, one pixel spreads over the product of the two boxes' trapezoids, 2001 texels a side
    // (a bright one, so that the spread light stays well above the half float's smallest steps).
    const Pixel colour{500, 250, 1000, 1000};
    const Image dot{1, 1, {colour}};
    // Each axis's spread is the convolution of two 1001-texel boxes: entry k counts the pairs a +
    // b = k over 1001², so entry 0 is 1/1001² and entry 1000 is 1001/1001².
    std::vector<double> trapezoid(2001, 0);
    for (int a = 0; a <= 1000; ++a) {
        for (int b = 0; b <= 1000; ++b) {
            trapezoid[size_t(a + b)] += 1.0 / (1001.0 * 1001.0);
        }
    }
    const Image got = BlurReference::read(service(), *filter.blur(upload(dot), 1000, 0, Effect::BlurMode::Expand));
    // A growing blur of size 1000 on one pixel adds 1000 on each side, so 1 + 2000 = 2001.
    ASSERT_EQ(got.width, 2001);
    ASSERT_EQ(got.height, 2001);
    Image expected{2001, 2001, {}};
    for (int y = 0; y < 2001; ++y) {
        for (int x = 0; x < 2001; ++x) {
            // The blur is separable, so each pixel's weight is the product of the horizontal and
            // vertical spreads.
            const auto w = float(trapezoid[size_t(x)] * trapezoid[size_t(y)]);
            expected.pixels.push_back({colour[0] * w, colour[1] * w, colour[2] * w, colour[3] * w});
        }
    }
    expectImage(got, expected, 1e-6f, "one pixel grown");
}

// The light transform on the CPU: expand with base b, compress with 1 / b.
Image curve(Image image, bool expand, float value)
{
    // Only the three colour channels change; alpha passes through. The expand step clamps to 0..1
    // before exp. The compress step floors at 1e-6 before log, and scaling by 1 / b undoes the
    // expansion, since (ln(e^(c·b+1)) − 1) / b = c.
    for (Pixel& p : image.pixels) {
        for (size_t k = 0; k < 3; ++k) {
            p[k] = expand ? std::exp(std::clamp(p[k], 0.0f, 1.0f) * value + 1)
                          : (std::log(std::max(p[k], 1e-6f)) - 1) * value;
        }
    }
    return image;
}

TEST_F(BlurTest, LightStrengthRoundsBeforeItBrightens)
{
    const Image picture = BlurReference::testPicture(9, 7);
    const auto lock = service().context->lock();
    // The strengths test rounding: 0.4 rounds to 0 and gives a plain blur, while 0.5 rounds to 1.
    for (const double strength : {0.0, 0.4, 0.5, 3.0}) {
        Effect::BokashiFilter effect;
        // The new effect borrows the fixture filter's common resource instead of building its own.
        effect.shareResource(filter);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        // Item 0 is given the value 2, which the reference uses as the blur size; item 2 takes the
        // strength.
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {2});
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[2]), L"移動無し", {strength});
        const Image got = BlurReference::read(service(), *effect.filterVideo(context, upload(picture)));
        // std::lround rounds halves away from zero, so 0.5 gives base 1.15 and 3.0 gives base
        // 1.45.
        const int rounded = int(std::lround(strength));
        Image expected = BlurReference::blur(picture, 2, 0, 0);
        // A strength that rounds to zero applies no curve at all, only the size-2 growing blur.
        if (rounded > 0) {
            const float base = float(rounded) * 0.15f + 1;
            expected = curve(BlurReference::blur(curve(picture, true, base), 2, 0, 0), false, 1 / base);
        }
        expectImage(got, expected, 0.01f, "strength " + std::to_string(strength));
    }
}

TEST_F(BlurTest, OtherEffectsReachTheBlurThroughTheRegistry)
{
    System::IniFile mainStore;
    System::IniFile effectConf;
    // The registry is built over two fresh IniFile objects.
    Effect::EffectService registry(mainStore, effectConf);
    // The registry hands out a const instance, so blur must be callable through a const reference.
    const Effect::BokashiFilter& shared = registry.getDefaultEffect<Effect::BokashiFilter>(L"ぼかし");
    const Image picture = BlurReference::testPicture(6, 5);
    const auto lock = service().context->lock();
    // BlurMode::FixedClamp corresponds to the reference's mode 2.
    expectImage(BlurReference::read(service(), *shared.blur(upload(picture), 3, 0, Effect::BlurMode::FixedClamp)),
                BlurReference::blur(picture, 3, 0, 2), 0.002f, "through the registry");
}

} // namespace
