/*
 * Runs MosaicFilter on the GPU and compares its output with a CPU reference mosaic, for block
 * sizes from 1 up to larger than the image, then checks exactly where the cells of a 100-pixel
 * picture at size 30 begin and end. Each case shares the prototype's common resources and sets the
 * size as a constant track on item 0, all under one context lock.
 */
#include "effect/builtin/MosaicFilter.h"

#include "effect/BlurReference.h"
#include "effect/EffectTestSupport.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <string>

using BlurReference::Image;

namespace {

// Blocks of a x a on a grid centred on the image; a block's average counts the edge rows and
// columns again for the part of the block outside the image.
Image mosaic(const Image& in, int a)
{
    // A size of 1 or less leaves the image unchanged.
    if (a <= 1) {
        return in;
    }
    // The offset centres the grid: width 100 at size 30 gives 100 % 60 / 2 = 20, so cells start at
    // −10, 20, 50 and 80.
    const int px = (in.width % (2 * a)) / 2, py = (in.height % (2 * a)) / 2;
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // Adding a before dividing keeps the numerator non-negative left of the offset, so
            // integer division floors: x = 0 gives 10 / 30 × 30 + 20 − 30 = −10.
            const int left = (x + a - px) / a * a + px - a, top = (y + a - py) / a * a + py - a;
            // Doubles: a float sum of the 4 million texels of the largest block drifts.
            double sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < a; ++j) {
                for (int i = 0; i < a; ++i) {
                    // clamped repeats the nearest edge pixel for positions outside the image,
                    // which is how the edge rows and columns get counted again.
                    const Pixel p = in.clamped(left + i, top + j);
                    for (size_t k = 0; k < 4; ++k) {
                        sum[k] += p[k];
                    }
                }
            }
            Pixel& o = out.pixels[size_t(y * in.width + x)];
            for (size_t k = 0; k < 4; ++k) {
                o[k] = float(sum[k] / (double(a) * a));
            }
        }
    }
    return out;
}

class MosaicFilterTest : public Direct3DTest {};

TEST_F(MosaicFilterTest, BlocksAverageOnACentredGrid)
{
    struct Case {
        int width, height;
        double size;
    };
    // Sizes 12 and 2000 exceed their images, so a single block covers everything.
    const Case cases[] = {{12, 10, 1}, {12, 10, 2}, {13, 9, 3}, {12, 10, 5}, {7, 5, 12}, {100, 100, 30}, {9, 4, 2000}};
    Effect::MosaicFilter prototype;
    // Common resources are made once here, and each case's effect shares them.
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " size " + std::to_string(c.size);
        const Image picture = BlurReference::testPicture(c.width, c.height);
        Effect::MosaicFilter effect;
        effect.shareResource(prototype);
        // A constant "移動無し" track supplies the size.
        EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {c.size});
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result =
            effect.filterVideo(context, makeHalfBuffer(uint32_t(c.width), uint32_t(c.height), picture.pixels));
        const Image got = BlurReference::read(service(), *result);
        BlurReference::expectImage(got, mosaic(picture, int(c.size)), 0.002f, what);
    }
}

TEST_F(MosaicFilterTest, CellBoundsOfAHundredPixelsAtThirty)
{
    // Columns and rows -10..19, 20..49, 50..79 and 80..109 form the cells.
    Image picture{100, 100, {}};
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Red and green carry the column and row divided by 128, values that half floats hold
            // exactly, so 128 times a cell's mean is its mean column or row index.
            picture.pixels.push_back({float(x) / 128, float(y) / 128, 0, 1});
        }
    }
    Effect::MosaicFilter effect;
    effect.createCommonResource();
    EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[0]), L"移動無し", {30});
    const auto lock = service().context->lock();
    auto object = EffectTest::makeObject(0, 10);
    Render::RenderContext context = EffectTest::makeContext(object, 0);
    const Image got =
        BlurReference::read(service(), *effect.filterVideo(context, makeHalfBuffer(100, 100, picture.pixels)));
    struct Cell {
        int first, last;
        float mean;
    };
    // The first cell counts column 0 ten more times.
    const Cell cells[] = {
        {0, 19, (10 * 0 + 190) / 30.0f}, {20, 49, 34.5f}, {50, 79, 64.5f}, {80, 99, (1790 + 10 * 99) / 30.0f}};
    for (const Cell& cell : cells) {
        for (const int at : {cell.first, cell.last}) {
            // Both ends of each cell are checked along the middle row and down the middle column.
            ASSERT_NEAR(got.at(at, 50)[0] * 128, cell.mean, 0.15f) << "column " << at;
            ASSERT_NEAR(got.at(50, at)[1] * 128, cell.mean, 0.15f) << "row " << at;
        }
    }
}

} // namespace
