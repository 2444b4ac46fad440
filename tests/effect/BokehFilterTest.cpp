#include "effect/builtin/BokehFilter.h"

#include "edit/Scene.h"
#include "effect/BlurReference.h"
#include "effect/EffectTestSupport.h"
#include "effect/item/EffectItemSelect.h"
#include "media/TextureReadBack.h"
#include "support/Direct2DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

class BokehTest : public Direct2DTest {
protected:
    void SetUp() override { filter.createCommonResource(); }

    // The mask's alpha, row by row.
    std::vector<float> maskWeights(Media::ResourceBuffer& mask)
    {
        std::vector<float> weights(size_t(mask.width) * mask.height);
        Media::readTexture(service(), *mask.getTexture(), [&](const Gpu::MappedTexture& rows) {
            for (uint32_t y = 0; y < mask.height; ++y) {
                for (uint32_t x = 0; x < mask.width; ++x) {
                    weights[size_t(y) * mask.width + x] = rows.data[size_t(y) * rows.rowPitch + x] / 255.0f;
                }
            }
        });
        return weights;
    }

    Effect::BokehFilter filter;
    Edit::Scene scene{1, 0};
};

// The direct gather: output (X, Y) weighs input (X - r + i, Y + r - j) by mask (i, j) when the
// size is fixed (clamped), input (X - 2r + i, Y - j) when the canvas grows (transparent outside).
Image gather(const Image& in, const std::vector<float>& mask, int r, bool fixed)
{
    const int e = 2 * r + 1;
    Image out{fixed ? in.width : in.width + 2 * r, fixed ? in.height : in.height + 2 * r, {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Pixel sum{0, 0, 0, 0};
            float weights = 0;
            for (int j = 0; j < e; ++j) {
                for (int i = 0; i < e; ++i) {
                    const float weight = mask[size_t(j * e + i)];
                    const Pixel p = fixed ? in.clamped(x - r + i, y + r - j) : in.at(x - 2 * r + i, y - j);
                    for (size_t k = 0; k < 4; ++k) {
                        sum[k] += p[k] * weight;
                    }
                    weights += weight;
                }
            }
            for (float& c : sum) {
                c = weights > 0 ? c / weights : 0;
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

TEST_F(BokehTest, FigureMasksAreDrawnFilledInTheMaskFormat)
{
    const auto lock = service().context->lock();
    const Resource::FigureList& figures = resources().figures;
    auto circle = figures.createFigureMask(1, &scene, 21, 21);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->getFormat(), service().maskFormat);
    const std::vector<float> round = maskWeights(*circle);
    EXPECT_NEAR(round[10 * 21 + 10], 1, 0.01f);
    EXPECT_NEAR(round[0], 0, 0.01f);
    EXPECT_NEAR(round[10 * 21 + 0], 1, 0.6f);
    for (const float w : maskWeights(*figures.createFigureMask(2, &scene, 7, 5))) {
        ASSERT_EQ(w, 1.0f);
    }
    // The background takes the scene's size; bad indexes and empty sizes draw nothing.
    scene.videoWidth = 12;
    scene.videoHeight = 8;
    auto background = figures.createFigureMask(0, &scene, 3, 3);
    EXPECT_EQ(background->width, 12u);
    EXPECT_EQ(figures.createFigureMask(-1, &scene, 4, 4), nullptr);
    EXPECT_EQ(figures.createFigureMask(int(figures.size()), &scene, 4, 4), nullptr);
    EXPECT_EQ(figures.createFigureMask(1, &scene, 0, 4), nullptr);
}

TEST_F(BokehTest, DirectKernelsGatherUnderTheFigure)
{
    const Image picture = BlurReference::testPicture(11, 9);
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    for (const int shape : {1, 2, 6}) {
        for (const int radius : {1, 3}) {
            for (const bool fixed : {false, true}) {
                const std::string what =
                    "shape " + std::to_string(shape) + " radius " + std::to_string(radius) + (fixed ? " fixed" : "");
                auto mask = resources().figures.createFigureMask(shape, &scene, 2 * radius + 1, 2 * radius + 1);
                const Image expected = gather(picture, maskWeights(*mask), radius, fixed);
                auto blurred = filter.bokehBlur(makeHalfBuffer(11, 9, picture.pixels), context, shape, radius, fixed);
                expectImage(BlurReference::read(service(), *blurred), expected, 0.003f, what);
            }
        }
    }
    // Radius 39 (diameter 79) is the widest direct kernel.
    const Image small = BlurReference::testPicture(5, 4);
    auto wide = resources().figures.createFigureMask(1, &scene, 79, 79);
    expectImage(
        BlurReference::read(service(), *filter.bokehBlur(makeHalfBuffer(5, 4, small.pixels), context, 1, 39, false)),
        gather(small, maskWeights(*wide), 39, false), 0.003f, "radius 39");
}

TEST_F(BokehTest, WideKernelsGatherFromAShrunkPicture)
{
    const auto lock = service().context->lock();
    // Each texel of the shrunk picture is the mean of its 2 x 2 block, rows clamped.
    const Image picture = BlurReference::testPicture(7, 5);
    const Image shrunk =
        BlurReference::read(service(), *Effect::BokehFilter::downscale(makeHalfBuffer(7, 5, picture.pixels), 2));
    ASSERT_EQ(shrunk.width, 4);
    ASSERT_EQ(shrunk.height, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            Pixel mean{0, 0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const Pixel p = picture.clamped(x * 2 + i, y * 2 + j);
                    for (size_t k = 0; k < 4; ++k) {
                        mean[k] += p[k] / 4;
                    }
                }
            }
            for (size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(shrunk.pixels[size_t(y * 4 + x)][k], mean[k], 0.003f) << x << "," << y;
            }
        }
    }
    // Radius 40 (diameter 81) shrinks by 2 and gathers 41 x 41 samples: a flat opaque picture stays
    // flat inside, and the canvas grows by the radius on each side.
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const Pixel flat = {0.25f, 0.5f, 0.75f, 1};
    auto fixed = filter.bokehBlur(makeHalfBuffer(120, 100, std::vector<Pixel>(12000, flat)), context, 2, 40, true);
    ASSERT_EQ(fixed->width, 120u);
    const Image clamped = BlurReference::read(service(), *fixed);
    for (const Pixel& p : clamped.pixels) {
        for (size_t k = 0; k < 4; ++k) {
            ASSERT_NEAR(p[k], flat[k], 0.004f);
        }
    }
    auto grown = filter.bokehBlur(makeHalfBuffer(120, 100, std::vector<Pixel>(12000, flat)), context, 2, 40, false);
    ASSERT_EQ(grown->width, 200u);
    ASSERT_EQ(grown->height, 180u);
    const Image spread = BlurReference::read(service(), *grown);
    // Far outside the picture nothing arrives; its middle stays flat.
    EXPECT_NEAR(spread.pixels[0][3], 0, 0.004f);
    EXPECT_NEAR(spread.pixels[size_t(90 * 200 + 100)][3], 1, 0.004f);
}

TEST_F(BokehTest, TheLightTransformWrapsTheBlurEvenAtStrengthZero)
{
    const Image picture = BlurReference::testPicture(9, 7);
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    for (const double strength : {0.0, 10.0}) {
        Effect::BokehFilter effect;
        effect.shareResource(filter);
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {2});
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[1]), L"移動無し", {strength});
        static_cast<Effect::EffectItemSelect*>(effect.items[2])->value = 2;
        const float base = float(strength * 0.15 + 1);
        Image expanded = picture;
        for (Pixel& p : expanded.pixels) {
            for (size_t k = 0; k < 3; ++k) {
                p[k] = std::exp(std::clamp(p[k], 0.0f, 1.0f) * base + 1);
            }
        }
        Image expected = gather(expanded, std::vector<float>(25, 1.0f), 2, false);
        for (Pixel& p : expected.pixels) {
            for (size_t k = 0; k < 3; ++k) {
                p[k] = (std::log(std::max(p[k], 1e-6f)) - 1) / base;
            }
        }
        expectImage(BlurReference::read(service(), *effect.filterVideo(context, makeHalfBuffer(9, 7, picture.pixels))),
                    expected, 0.01f, "strength " + std::to_string(strength));
    }
}

} // namespace
