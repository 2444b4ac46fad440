/*
 * Checks the bokeh filter against CPU gathers under a figure mask. Masks are drawn by the figure
 * list and read back as alpha weights. gather is the direct reference for kernels of any side,
 * including those the filter convolves through a spectrum or in bands of rows. scaledGather is the
 * reference for wide kernels, which sample a picture shrunk by BokehFilter::downscale at a spacing
 * of t texels. The fixture builds the common resource in SetUp and holds a scene that tests attach
 * to their render context and pass to createFigureMask.
 */
#include "effect/builtin/BokehFilter.h"

#include "edit/Scene.h"
#include "effect/BlurReference.h"
#include "effect/EffectTestSupport.h"
#include "effect/item/EffectItemSelect.h"
#include "media/TextureReadBack.h"
#include "support/Direct2DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <array>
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
        // One weight per texel, laid out row by row without padding.
        std::vector<float> weights(size_t(mask.width) * mask.height);
        Media::readTexture(service(), *mask.getTexture(), [&](const Gpu::MappedTexture& rows) {
            for (uint32_t y = 0; y < mask.height; ++y) {
                for (uint32_t x = 0; x < mask.width; ++x) {
                    // Rows are rowPitch bytes apart and each texel is one byte read here, scaled
                    // from 0..255 to 0..1.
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
    // The kernel side is e = 2r + 1; r = 3 gives a 7 x 7 mask.
    const int e = 2 * r + 1;
    // A growing canvas adds r on each side, 2r per axis in all.
    Image out{fixed ? in.width : in.width + 2 * r, fixed ? in.height : in.height + 2 * r, {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Pixel sum{0, 0, 0, 0};
            float weights = 0;
            for (int j = 0; j < e; ++j) {
                for (int i = 0; i < e; ++i) {
                    const float weight = mask[size_t(j * e + i)];
                    // The mask row index runs upward through the input. Fixed mode centres the
                    // kernel on (x, y) and clamps at the edges. Growing mode shifts it by 2r left
                    // and down from row y, so output (0, 0) reads columns −2r..0, and texels
                    // outside read as transparent.
                    const Pixel p = fixed ? in.clamped(x - r + i, y + r - j) : in.at(x - 2 * r + i, y - j);
                    for (size_t k = 0; k < 4; ++k) {
                        sum[k] += p[k] * weight;
                    }
                    weights += weight;
                }
            }
            for (float& c : sum) {
                // Normalised by the total mask weight; an empty mask gives zero rather than a
                // division by zero.
                c = weights > 0 ? c / weights : 0;
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

// The reduced gather: the shrunk picture read linearly (transparent or clamped outside) at n x n
// samples a shrunk texel apart, as the large-kernel shader places them for a w x h picture.
Image scaledGather(const Image& shrunk, const std::vector<float>& mask, int n, int t, int w, int h, int radius,
                   bool fixed)
{
    const int outWidth = fixed ? w : w + 2 * radius, outHeight = fixed ? h : h + 2 * radius;
    // These half-differences are zero when fixed and −radius when growing, which moves the output
    // window to cover the grown margin.
    const double u = (w - outWidth) * 0.5, v = (h - outHeight) * 0.5;
    // Offsets in normalised picture coordinates. They place the first sample t(n−1)/2 pixels left
    // and t(n+1)/2 pixels up from the output pixel, so the n samples straddle it.
    const double offsetX = u / w - double(t * (n - 1)) / (2.0 * w), offsetY = double(t * (n + 1)) / (2.0 * h) + v / h;
    const auto texel = [&](int x, int y) { return fixed ? shrunk.clamped(x, y) : shrunk.at(x, y); };
    Image out{outWidth, outHeight, {}};
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            // The output texel's centre, in shrunk-texel units minus a half, so that floor() below
            // picks the top-left of the four texels a linear read blends.
            const double qx = ((x + 0.5) / w + offsetX) * shrunk.width - 0.5;
            const double qy = ((y + 0.5) / h + offsetY) * shrunk.height - 0.5;
            std::array<double, 4> sum{};
            double weights = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const double weight = mask[size_t(j * n + i)];
                    // Samples are t original pixels apart, that is t · shrunk.width / w shrunk
                    // texels, to the right in x and upward in y, starting one step above.
                    const double sx = qx + i * double(t) * shrunk.width / w;
                    const double sy = qy - (j + 1) * double(t) * shrunk.height / h;
                    // Bilinear read: kx, ky is the top-left texel and fx, fy the blend fractions,
                    // with outside texels clamped or transparent by mode.
                    const int kx = int(std::floor(sx)), ky = int(std::floor(sy));
                    const double fx = sx - kx, fy = sy - ky;
                    for (size_t k = 0; k < 4; ++k) {
                        const double top = texel(kx, ky)[k] * (1 - fx) + texel(kx + 1, ky)[k] * fx;
                        const double bottom = texel(kx, ky + 1)[k] * (1 - fx) + texel(kx + 1, ky + 1)[k] * fx;
                        sum[k] += (top * (1 - fy) + bottom * fy) * weight;
                    }
                    weights += weight;
                }
            }
            Pixel p{};
            for (size_t k = 0; k < 4; ++k) {
                p[k] = weights > 0 ? float(sum[k] / weights) : 0;
            }
            out.pixels.push_back(p);
        }
    }
    return out;
}

TEST_F(BokehTest, FigureMasksAreDrawnFilledInTheMaskFormat)
{
    const auto lock = service().context->lock();
    const Resource::FigureList& figures = resources().figures;
    // Figure 1 drawn at 21 x 21 is round: full at the centre, empty at the corner, and partly
    // covered at the middle of the left edge, hence the loose 0.6.
    auto circle = figures.createFigureMask(1, &scene, 21, 21);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->getFormat(), service().maskFormat);
    const std::vector<float> round = maskWeights(*circle);
    EXPECT_NEAR(round[10 * 21 + 10], 1, 0.01f);
    EXPECT_NEAR(round[0], 0, 0.01f);
    EXPECT_NEAR(round[10 * 21 + 0], 1, 0.6f);
    // Figure 2 fills its whole 7 x 5 box with weight 1.
    for (const float w : maskWeights(*figures.createFigureMask(2, &scene, 7, 5))) {
        ASSERT_EQ(w, 1.0f);
    }
    // The background takes the scene's size; bad indexes and empty sizes draw nothing.
    scene.videoWidth = 12;
    scene.videoHeight = 8;
    // Figure 0 ignores the requested 3 x 3 and takes the scene's 12 x 8.
    auto background = figures.createFigureMask(0, &scene, 3, 3);
    EXPECT_EQ(background->width, 12u);
    EXPECT_EQ(figures.createFigureMask(-1, &scene, 4, 4), nullptr);
    EXPECT_EQ(figures.createFigureMask(int(figures.size()), &scene, 4, 4), nullptr);
    // A zero width gives null just as an out-of-range index does.
    EXPECT_EQ(figures.createFigureMask(1, &scene, 0, 4), nullptr);
}

TEST_F(BokehTest, DirectKernelsGatherUnderTheFigure)
{
    const Image picture = BlurReference::testPicture(11, 9);
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    // Figures 1, 2 and 6 at radii 1 and 3, each on a growing and a fixed canvas.
    for (const int shape : {1, 2, 6}) {
        for (const int radius : {1, 3}) {
            for (const bool fixed : {false, true}) {
                const std::string what =
                    "shape " + std::to_string(shape) + " radius " + std::to_string(radius) + (fixed ? " fixed" : "");
                // The mask side matches the kernel, 2r + 1, so the reference weights line up with
                // the filter's taps.
                auto mask = resources().figures.createFigureMask(shape, &scene, 2 * radius + 1, 2 * radius + 1);
                const Image expected = gather(picture, maskWeights(*mask), radius, fixed);
                auto blurred = filter.bokehBlur(makeHalfBuffer(11, 9, picture.pixels), context, shape, radius, fixed);
                expectImage(BlurReference::read(service(), *blurred), expected, 0.003f, what);
            }
        }
    }
    // Radius 39 (diameter 79) is the widest direct kernel.
    const Image small = BlurReference::testPicture(5, 4);
    // A 79 x 79 mask over a 5 x 4 picture, so most taps fall outside it.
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
    // Shrinking 7 x 5 by 2 rounds up to 4 x 3, so the last column and row repeat their edge.
    const Image shrunk =
        BlurReference::read(service(), *Effect::BokehFilter::downscale(makeHalfBuffer(7, 5, picture.pixels), 2));
    ASSERT_EQ(shrunk.width, 4);
    ASSERT_EQ(shrunk.height, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            Pixel mean{0, 0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    // Clamped reads repeat the edge: for x = 3 both columns read index 6.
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
    // A flat 120 x 100 picture of 12000 pixels; in fixed mode the clamped edges keep even the
    // border flat.
    auto fixed = filter.bokehBlur(makeHalfBuffer(120, 100, std::vector<Pixel>(12000, flat)), context, 2, 40, true);
    ASSERT_EQ(fixed->width, 120u);
    const Image clamped = BlurReference::read(service(), *fixed);
    for (const Pixel& p : clamped.pixels) {
        for (size_t k = 0; k < 4; ++k) {
            ASSERT_NEAR(p[k], flat[k], 0.004f);
        }
    }
    auto grown = filter.bokehBlur(makeHalfBuffer(120, 100, std::vector<Pixel>(12000, flat)), context, 2, 40, false);
    // Growing by radius 40 on each side gives 120 + 80 = 200 by 100 + 80 = 180.
    ASSERT_EQ(grown->width, 200u);
    ASSERT_EQ(grown->height, 180u);
    const Image spread = BlurReference::read(service(), *grown);
    // Far outside the picture nothing arrives; its middle stays flat.
    EXPECT_NEAR(spread.pixels[0][3], 0, 0.004f);
    // Index 90 · 200 + 100 is the middle of the grown canvas, well inside the picture.
    EXPECT_NEAR(spread.pixels[size_t(90 * 200 + 100)][3], 1, 0.004f);
}

TEST_F(BokehTest, WideDirectKernelsConvolveThroughTheSpectrum)
{
    // From side 9 the gather is one convolution over a grid: transparent and clamped margins,
    // pictures narrower or lower than the kernel, several figures.
    struct Case {
        int shape, radius, width, height;
        bool fixed;
    };
    // Each case is figure, radius, width, height and whether the size is fixed; the cases include
    // a 9-row picture under a 25-side kernel and a 7-column one under a 41-side kernel.
    const Case cases[] = {{1, 4, 23, 17, false}, {1, 4, 23, 17, true}, {6, 12, 40, 9, false},
                          {3, 12, 40, 9, true},  {2, 20, 7, 30, true}, {7, 30, 50, 33, false}};
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "shape " + std::to_string(c.shape) + " radius " + std::to_string(c.radius) + " " +
                                 std::to_string(c.width) + "x" + std::to_string(c.height) + (c.fixed ? " fixed" : "");
        const Image picture = BlurReference::testPicture(c.width, c.height);
        const int e = 2 * c.radius + 1;
        auto mask = resources().figures.createFigureMask(c.shape, &scene, e, e);
        // Even where the filter convolves through a spectrum, the expected picture is the direct
        // gather, so both paths must agree within 0.003.
        const Image expected = gather(picture, maskWeights(*mask), c.radius, c.fixed);
        auto blurred =
            filter.bokehBlur(makeHalfBuffer(c.width, c.height, picture.pixels), context, c.shape, c.radius, c.fixed);
        expectImage(BlurReference::read(service(), *blurred), expected, 0.003f, what);
    }
}

TEST_F(BokehTest, ReducedKernelsMatchTheirSamplesOfTheShrunkPicture)
{
    // Radius 40 shrinks by 2 and takes 41 x 41 samples, 100 by 3 and 68 x 68, up to the item's
    // maximum of 1000 (by 26, 77 x 77); sizes the shrink divides evenly.
    struct Case {
        int shape, radius, width, height;
        bool fixed;
    };
    const Case cases[] = {{1, 40, 60, 42, false},
                          {6, 40, 60, 42, true},
                          {1, 100, 60, 42, true},
                          {2, 60, 24, 10, false},
                          {1, 1000, 52, 26, true}};
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "shape " + std::to_string(c.shape) + " radius " + std::to_string(c.radius) + (c.fixed ? " fixed" : "");
        const Image picture = BlurReference::testPicture(c.width, c.height);
        // The shrink is t = e / 80 + 1 and the mask side n = (t + e) / t. Radius 40 gives e = 81,
        // t = 2, n = 41; radius 100 gives e = 201, t = 3, n = 68; radius 1000 gives e = 2001, t =
        // 26, n = 77.
        const int e = 2 * c.radius + 1, t = e / 80 + 1, n = (t + e) / t;
        // The mask is drawn at n x n, one weight per sample, not at the full kernel side.
        auto mask = resources().figures.createFigureMask(c.shape, &scene, n, n);
        const Image shrunk = BlurReference::read(
            service(), *Effect::BokehFilter::downscale(makeHalfBuffer(c.width, c.height, picture.pixels), t));
        const Image expected = scaledGather(shrunk, maskWeights(*mask), n, t, c.width, c.height, c.radius, c.fixed);
        auto blurred =
            filter.bokehBlur(makeHalfBuffer(c.width, c.height, picture.pixels), context, c.shape, c.radius, c.fixed);
        expectImage(BlurReference::read(service(), *blurred), expected, 0.003f, what);
    }
}

TEST_F(BokehTest, TallPicturesConvolveInBandsAsTheGatherDoes)
{
    // Pictures far lower than a power of two convolve in bands of rows: each band's pixels, the
    // rows at the joins, the linear read of the shrunk picture across a join.
    struct Case {
        int shape, radius, width, height;
        bool fixed;
    };
    const Case cases[] = {{1, 4, 9, 600, false}, {3, 5, 7, 600, true}, {1, 40, 4, 480, false}};
    const auto bands = [](int firstSum, int lastSum, int side, int height, bool fixed) {
        // bandsFor gives how many bands of rows a convolution of the given side and height is
        // split into.
        return Effect::BokehSpectrum::bandsFor(firstSum, lastSum, side, uint32_t(height), fixed)->count;
    };
    // These asserts confirm the direct cases do split into several bands, so the joins between
    // bands are exercised.
    ASSERT_GT(bands(1, 608, 9, 600, false), 1);
    ASSERT_GT(bands(6, 605, 11, 600, true), 1);
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            "shape " + std::to_string(c.shape) + " radius " + std::to_string(c.radius) + (c.fixed ? " fixed" : "");
        const Image picture = BlurReference::testPicture(c.width, c.height);
        const int e = 2 * c.radius + 1;
        Image expected;
        // Kernels narrower than directLimit gather directly. Radius 40 (e = 81) takes the shrunk
        // path, with t = 2 and n = 41.
        if (e < Effect::BokehFilter::directLimit) {
            auto mask = resources().figures.createFigureMask(c.shape, &scene, e, e);
            expected = gather(picture, maskWeights(*mask), c.radius, c.fixed);
        } else {
            const int t = e / 80 + 1, n = (t + e) / t;
            auto mask = resources().figures.createFigureMask(c.shape, &scene, n, n);
            const Image shrunk = BlurReference::read(
                service(), *Effect::BokehFilter::downscale(makeHalfBuffer(c.width, c.height, picture.pixels), t));
            // The shrunk picture must itself split into bands, so the linear read across a join is
            // covered.
            ASSERT_GT(bands(0, shrunk.height + n, n, shrunk.height, c.fixed), 1) << what;
            expected = scaledGather(shrunk, maskWeights(*mask), n, t, c.width, c.height, c.radius, c.fixed);
        }
        auto blurred =
            filter.bokehBlur(makeHalfBuffer(c.width, c.height, picture.pixels), context, c.shape, c.radius, c.fixed);
        expectImage(BlurReference::read(service(), *blurred), expected, 0.003f, what);
    }
}

TEST_F(BokehTest, AKeptMaskSpectrumServesOnlyItsOwnShapeAndSize)
{
    // One picture, one grid: the spectrum kept from the draw before must give way to a new shape
    // or size, and serve the same one again.
    const Image picture = BlurReference::testPicture(20, 14);
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    context.scene = &scene;
    const auto lock = service().context->lock();
    // The sequence repeats a draw, changes the figure, returns to it, changes the size, then
    // changes the figure at the new size; each step is checked against its own mask.
    const std::pair<int, int> steps[] = {{1, 5}, {1, 5}, {2, 5}, {1, 5}, {1, 6}, {7, 6}};
    for (const auto& [shape, radius] : steps) {
        const std::string what = "shape " + std::to_string(shape) + " radius " + std::to_string(radius);
        const int e = 2 * radius + 1;
        auto mask = resources().figures.createFigureMask(shape, &scene, e, e);
        auto blurred = filter.bokehBlur(makeHalfBuffer(20, 14, picture.pixels), context, shape, radius, false);
        expectImage(BlurReference::read(service(), *blurred), gather(picture, maskWeights(*mask), radius, false),
                    0.003f, what);
    }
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
        // Item 0 is given the value 2, which the reference uses as the radius (a 5 x 5 kernel);
        // item 1 takes the strength.
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {2});
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[1]), L"移動無し", {strength});
        // Selection value 2 picks the figure that fills its box, which is why the reference uses
        // 25 weights of 1.
        static_cast<Effect::EffectItemSelect*>(effect.items[2])->value = 2;
        // The strength is not rounded here, so strength 0 still gives base 1 and the curve is
        // still applied.
        const float base = float(strength * 0.15 + 1);
        Image expanded = picture;
        for (Pixel& p : expanded.pixels) {
            for (size_t k = 0; k < 3; ++k) {
                p[k] = std::exp(std::clamp(p[k], 0.0f, 1.0f) * base + 1);
            }
        }
        // Gathered on a growing canvas with radius 2 over the expanded picture.
        Image expected = gather(expanded, std::vector<float>(25, 1.0f), 2, false);
        for (Pixel& p : expected.pixels) {
            for (size_t k = 0; k < 3; ++k) {
                // The compression divides by the base, undoing the exp(c · base + 1) expansion.
                p[k] = (std::log(std::max(p[k], 1e-6f)) - 1) / base;
            }
        }
        expectImage(BlurReference::read(service(), *effect.filterVideo(context, makeHalfBuffer(9, 7, picture.pixels))),
                    expected, 0.01f, "strength " + std::to_string(strength));
    }
}

} // namespace
