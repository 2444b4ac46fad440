/*
 * Compares three processing filters run on the GPU with CPU references written here. Sharpen is
 * modelled as an unsharp mask over the reference box blur. Noise reduction is a thresholded
 * neighbour sum, and deinterlace is row averaging with clamped edges. Each test creates one
 * prototype with createCommonResource, then a fresh filter per case that shares the prototype's
 * resources. That filter gets its items set by index, filters an uploaded picture, and its result
 * is read back.
 */
#include "effect/builtin/ProcessingFilters.h"

#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "effect/item/EffectItemSelect.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using BlurReference::Image;

namespace {

class ProcessingFiltersTest : public Direct3DTest {
protected:
    std::unique_ptr<Media::ResourceBuffer> upload(const Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }
    Image read(Media::ResourceBuffer& buffer) { return BlurReference::read(service(), buffer); }
};

void setNumber(Effect::EffectBase& effect, size_t item, double value)
{
    // Items are addressed by position; the static_cast assumes the item at that index is a number
    // item.
    EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[item]), L"移動無し", {value});
}

// The unsharp mask against the size-kept clamped box blur, kept within 0 .. alpha.
Image sharpen(const Image& in, double level, int range)
{
    const Image blurred = BlurReference::blur(in, range, 0, 2);
    Image out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const Pixel& c = in.pixels[i];
        for (size_t k = 0; k < 3; ++k) {
            // Adds level percent of the difference from the blur: level 100 with c = 0.6 and blur
            // 0.5 gives 0.7.
            const float value = c[k] + (c[k] - blurred.pixels[i][k]) * float(level / 100);
            // Clamping to 0 .. alpha keeps the colour a valid premultiplied value.
            out.pixels[i][k] = std::clamp(value, 0.0f, c[3]);
        }
    }
    return out;
}

// Neighbours whose difference passes twice the limit count nothing.
Image reduceNoise(const Image& in, double strength, int range, double threshold)
{
    // level spreads the strength over the (2r+1)² window: strength 100 and range 1 give 1/9 per
    // neighbour.
    const float level = float(strength / 100 / ((2 * range + 1) * (2 * range + 1)));
    // Threshold is scaled by 1/512, so threshold 200 gives a limit of about 0.39.
    const float limit = float(threshold / 512);
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const Pixel c = in.at(x, y);
            // Nearly transparent pixels are left as they are.
            if (c[3] < 0.001f) {
                continue;
            }
            Pixel& o = out.pixels[size_t(y * in.width + x)];
            for (size_t k = 0; k < 3; ++k) {
                float sum = 0;
                for (int j = -range; j <= range; ++j) {
                    for (int i = -range; i <= range; ++i) {
                        const Pixel n = in.at(x + i, y + j);
                        const float d = n[k] - c[k];
                        // t equals |d| up to the limit, then falls to zero at twice the limit,
                        // capped by the smaller alpha. With limit 0.39, |d| 0.5 gives 0.5 - 2·0.11
                        // = 0.28 and |d| 0.8 gives 0.
                        const float t =
                            std::min(std::max(0.0f, std::fabs(d) - std::max(0.0f, 2 * (std::fabs(d) - limit))),
                                     std::min(c[3], n[3]));
                        // The sign of the difference is restored, so brighter neighbours pull up
                        // and darker ones pull down.
                        sum += d > 0 ? t : d < 0 ? -t : 0;
                    }
                }
                o[k] = c[k] + sum * level;
            }
        }
    }
    return out;
}

Image deinterlace(const Image& in, int type)
{
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // clamped repeats the edge row above the top and below the bottom.
            const Pixel c = in.at(x, y), above = in.clamped(x, y - 1), below = in.clamped(x, y + 1);
            Pixel& o = out.pixels[size_t(y * in.width + x)];
            for (size_t k = 0; k < 4; ++k) {
                // Type 2 blends every row 1:2:1 with its neighbours. Types 0 and 1 keep rows whose
                // parity equals the type and replace the rest with the mean of the rows around
                // them.
                if (type == 2) {
                    o[k] = (2 * c[k] + above[k] + below[k]) / 4;
                } else if (y % 2 != type) {
                    o[k] = (above[k] + below[k]) / 2;
                }
            }
        }
    }
    return out;
}

class RegistryScope {
public:
    // Initialisers follow declaration order: the stores exist before the registry, and the
    // registry before it is installed. Only the sharpen test sets one up.
    RegistryScope() : registry(mainStore, effectConf), installed(registry) {}

private:
    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry;
    System::Singleton<Effect::EffectService>::Scoped installed;
};

TEST_F(ProcessingFiltersTest, SharpenStaysWithinZeroAndAlpha)
{
    struct Case {
        double level, range;
    };
    // Level 0 and range 0 each reduce the filter to a copy; level 800 pushes values past 0 and
    // alpha, so the clamp is exercised.
    const Case cases[] = {{50, 5}, {800, 2}, {0, 3}, {300, 0}, {120, 1}};
    const Image picture = BlurReference::testPicture(11, 9);
    RegistryScope registry;
    Effect::ShapeFilter prototype;
    // Common resources are created once and handed to each case's filter through shareResource.
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "level " + std::to_string(c.level) + " range " + std::to_string(c.range);
        Effect::ShapeFilter effect;
        effect.shareResource(prototype);
        setNumber(effect, 0, c.level);
        setNumber(effect, 1, c.range);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        const Image got = read(*effect.filterVideo(context, upload(picture)));
        // Tolerance grows with the level, since the blur difference is multiplied by level/100:
        // level 800 allows 0.018.
        BlurReference::expectImage(got, sharpen(picture, c.level, int(c.range)), 0.002f * float(1 + c.level / 100),
                                   what);
        for (const Pixel& p : got.pixels) {
            for (size_t k = 0; k < 3; ++k) {
                ASSERT_GE(p[k], 0.0f) << what;
                // The small margin above alpha allows for half-float rounding.
                ASSERT_LE(p[k], p[3] + 0.001f) << what;
            }
        }
    }
}

TEST_F(ProcessingFiltersTest, NoiseReductionSmoothsWithinTheThresholdAndKeepsEdges)
{
    struct Case {
        double level, range, threshold;
    };
    const Case cases[] = {{100, 2, 0}, {100, 1, 20}, {60, 3, 200}, {100, 8, 50}, {100, 2, 200}};
    Image picture = BlurReference::testPicture(14, 10);
    // A transparent pixel, and an edge from dark to bright down the middle.
    picture.pixels[3] = {0, 0, 0, 0};
    for (int y = 5; y < 10; ++y) {
        for (int x = 0; x < 14; ++x) {
            // Jitter of 0, 0.02, 0.04 or 0.06 gives each side something to smooth without crossing
            // the edge.
            const float jitter = float((x * 3 + y) % 4) * 0.02f;
            const float value = (x < 7 ? 0.1f : 0.9f) + jitter;
            picture.pixels[size_t(y * 14 + x)] = {value, value, value, 1};
        }
    }
    Effect::NoiseReductionFilter prototype;
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "level " + std::to_string(c.level) + " range " + std::to_string(c.range) +
                                 " threshold " + std::to_string(c.threshold);
        Effect::NoiseReductionFilter effect;
        effect.shareResource(prototype);
        setNumber(effect, 0, c.level);
        setNumber(effect, 1, c.range);
        setNumber(effect, 2, c.threshold);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        const Image got = read(*effect.filterVideo(context, upload(picture)));
        // Threshold 0 is expected to change nothing at any strength.
        const Image expected = c.threshold == 0 ? picture : reduceNoise(picture, c.level, int(c.range), c.threshold);
        BlurReference::expectImage(got, expected, 0.002f, what);
        // Where the square sees only the two sides, the dark side next to the edge takes nothing
        // from the bright side (0.8 > 2 · 200 / 512) and the other way round.
        for (int y = 5 + int(c.range); y < 10; ++y) {
            // Column 6 is the last dark column and column 7 the first bright one. From row 5 +
            // range down, the whole window lies in the lower half.
            ASSERT_LT(got.at(6, y)[0], 0.2f) << what;
            ASSERT_GT(got.at(7, y)[0], 0.8f) << what;
        }
    }
}

TEST_F(ProcessingFiltersTest, DeinterlaceRebuildsRowsWithClampedEdges)
{
    Effect::DeinterlaceFilter prototype;
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    // Heights 7 and 6 end on an odd and an even row; at height 1 both neighbours clamp to the row
    // itself.
    for (const int height : {7, 6, 1}) {
        const Image picture = BlurReference::testPicture(5, height);
        for (int type = 0; type < 3; ++type) {
            const std::string what = "type " + std::to_string(type) + " height " + std::to_string(height);
            Effect::DeinterlaceFilter effect;
            effect.shareResource(prototype);
            // The select item's value is the deinterlace type, 0 to 2.
            static_cast<Effect::EffectItemSelect*>(effect.items[0])->value = type;
            auto object = EffectTest::makeObject(0, 10);
            Render::RenderContext context = EffectTest::makeContext(object, 0);
            const Image got = read(*effect.filterVideo(context, upload(picture)));
            BlurReference::expectImage(got, deinterlace(picture, type), 0.001f, what);
            if (type != 2) {
                // The rows of the type's parity pass unchanged.
                for (int y = type; y < height; y += 2) {
                    for (int x = 0; x < 5; ++x) {
                        for (size_t k = 0; k < 4; ++k) {
                            ASSERT_NEAR(got.at(x, y)[k], picture.at(x, y)[k], 0.001f) << what << " row " << y;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
