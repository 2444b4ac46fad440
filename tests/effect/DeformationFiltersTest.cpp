/*
 * Runs the built-in deformation filters on uploaded pictures through filterVideo and checks the
 * results against CPU reference functions defined here: resize, shake, ripple, raster, image loop,
 * polar transform and displacement map. Each test creates an effect by its registered name, sets
 * its items, builds an object and a render context, and compares the read-back texels within a
 * small tolerance. The references copy the filters' sampling rule: one bilinear read when a
 * pixel's source footprint is under 1.05 texels, else an even grid of reads capped at 16 per axis.
 * Some cases expect the input buffer's own pointer back or a null result. The shake tests check
 * the context's view offsets instead of pixels.
 */
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/DeformationReference.h"
#include "effect/FilterTestSupport.h"
#include "effect/HashRandom.h"
#include "effect/builtin/QuakeFilter.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "event/EventService.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "render/context/ResourceCache.h"
#include "resource/NoiseTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>

using BlurReference::Image;
using DeformationReference::Address;
using DeformationReference::bilinear;

namespace {

// Nearest texels, or one linear read per pixel when the picture shrinks by less than 1.05,
// else an even grid of up to 16 x 16 linear reads over the pixel's source footprint.
Image resize(const Image& in, int width, int height, double kx, double ky, bool nearest)
{
    Image out{width, height, {}};
    // Source texels per output texel, the reciprocal of the scale: kx = 2 gives ix = 0.5, so
    // output column 3 (centre 3.5) reads the source at 1.75.
    const double ix = 1 / kx, iy = 1 / ky;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The output pixel centre mapped back into source coordinates at the asked scale, not
            // at the rounded output size.
            const double sx = (x + 0.5) * ix, sy = (y + 0.5) * iy;
            if (nearest) {
                // The copy spans the new size exactly.
                const double nx = (x + 0.5) * in.width / width, ny = (y + 0.5) * in.height / height;
                // Nearest mode uses the ratio of the sizes rather than kx. For 33.4 % of 9 wide
                // the output is 3 wide, and column 0 gives 0.5 · 9 / 3 = 1.5, so texel 1 is read.
                out.pixels.push_back(in.clamped(int(std::floor(nx)), int(std::floor(ny))));
                continue;
            }
            // A pixel that covers less than 1.05 source texels on both axes takes a single clamped
            // bilinear read.
            if (std::fabs(ix) < 1.05 && std::fabs(iy) < 1.05) {
                out.pixels.push_back(bilinear(in, sx, sy, Address::Clamp));
                continue;
            }
            // The sample count grows with the footprint. ix = 2 gives 2.5, so 2 reads; ix = 40
            // gives 21.5, which is capped at 16.
            const int n = int(std::min(16.0, std::fabs(ix) * 0.5 + 1.5));
            const int m = int(std::min(16.0, std::fabs(iy) * 0.5 + 1.5));
            Pixel sum{};
            for (int j = 0; j < m; ++j) {
                for (int i = 0; i < n; ++i) {
                    // Samples are spread evenly over [sx − ix/2, sx + ix/2], and each is weighted
                    // 1/(n·m), so the sum is their mean.
                    DeformationReference::accumulate(
                        sum,
                        bilinear(in, sx + ((i + 0.5) / n - 0.5) * ix, sy + ((j + 0.5) / m - 0.5) * iy, Address::Clamp),
                        1.0f / float(n * m));
                }
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

// Declared ahead so that expectRasters can take a span of cases before the struct is defined
// further down.
struct Raster;

// The fixture shared by every deformation test. The displacement fixture below derives from it.
class DeformationFiltersTest : public RegisteredFilterTest {
protected:
    // ラスター at the frame, for each case, against the CPU reference.
    void expectRasters(std::span<const Raster> cases, const Image& picture, int frame);
};

TEST_F(DeformationFiltersTest, ResizeScalesByPercentOrPixelCount)
{
    // zoom is a percent. x and y are percents, or pixel counts when pixels is set. width and
    // height are the output size expected from the filter.
    struct Case {
        double zoom, x, y;
        bool nearest, pixels;
        int width, height; // 0: no image
    };
    // The picture is 9 x 6.
    const Case cases[] = {
        {200, 100, 100, false, false, 18, 12}, {200, 100, 100, true, false, 18, 12}, {100, 50, 150, false, false, 5, 9},
        {100, 33.4, 100, true, false, 3, 6},   {50, 100, 50, false, false, 5, 2},    {100, 20, 100, false, false, 2, 6},
        {100, 4, 13, false, true, 4, 13},      {50, 4, 12, true, true, 2, 6},        {100, 100, 0, false, false, 0, 0},
        {0, 100, 100, false, false, 0, 0},     {100, 0, 6, false, true, 0, 0},       {1, 100, 100, false, false, 0, 0},
    };
    // The expected sizes are the scaled sizes rounded: 50 % of 9 is 4.5 → 5, 150 % of 6 is 9, and
    // 50 % × 50 % of 6 is 1.5 → 2. A zoom of 1 % gives 0.09 × 0.06, which rounds to nothing, so no
    // image is expected.
    const Image picture = BlurReference::testPicture(9, 6);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.zoom) + " " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                 (c.nearest ? " nearest" : "") + (c.pixels ? " pixels" : "");
        auto effect = create(L"リサイズ");
        setNumber(*effect, L"拡大率", c.zoom);
        setNumber(*effect, L"X", c.x);
        setNumber(*effect, L"Y", c.y);
        setCheck(*effect, L"補間なし", c.nearest);
        setCheck(*effect, L"ピクセル数でサイズ指定", c.pixels);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect->filterVideo(context, upload(picture));
        // A zero size, whether from Y 0, zoom 0, a pixel count of 0 or rounding down, must yield a
        // null result, not an empty texture.
        if (c.width == 0) {
            EXPECT_EQ(result, nullptr) << what;
            continue;
        }
        ASSERT_NE(result, nullptr) << what;
        const double f = c.zoom / 100;
        // In pixel mode the rounded count is divided by the source size. For X 4 and Y 13 that
        // gives kx = 4/9 and ky = 13/6, which the reference uses to place its reads.
        const double kx = c.pixels ? f * std::round(c.x) / 9 : f * c.x / 100;
        const double ky = c.pixels ? f * std::round(c.y) / 6 : f * c.y / 100;
        // The 0.01 tolerance absorbs texture precision, while still catching a read off by a
        // fraction of a texel on this varied test picture.
        BlurReference::expectImage(read(*result), resize(picture, c.width, c.height, kx, ky, c.nearest), 0.01f, what);
    }
}

// A resize that lands exactly on the source size, as 100 % or as 9 × 6 pixels, must hand back the
// very same buffer without copying.
TEST_F(DeformationFiltersTest, ResizeAtFullSizeReturnsTheSameTexture)
{
    const auto lock = service().context->lock();
    for (const bool pixels : {false, true}) {
        auto effect = create(L"リサイズ");
        setCheck(*effect, L"ピクセル数でサイズ指定", pixels);
        setNumber(*effect, L"X", pixels ? 9 : 100);
        setNumber(*effect, L"Y", pixels ? 6 : 100);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto input = upload(BlurReference::testPicture(9, 6));
        // Only the address is kept; the buffer itself is moved into the filter.
        const Media::ResourceBuffer* address = input.get();
        EXPECT_EQ(effect->filterVideo(context, std::move(input)).get(), address) << pixels;
    }
}

TEST_F(DeformationFiltersTest, ResizeBeyondATexturesSizeKeepsTheMiddleAtTheAskedScale)
{
    // 9 x 6 at 10000 % and X 10000 %: 90000 wide, of which the middle 16384 are kept; 600 high.
    const Image picture = BlurReference::testPicture(9, 6);
    const double kx = 10000, ky = 100;
    // The output width is capped at the buffer limit, while the 600 rows (6 × 100) fit as they
    // are.
    const int width = int(Media::ResourceBuffer::maxSize), height = 600;
    // Half of the width that is cut off, so output column 0 stands for column `shift` of the full
    // 90000-wide image and the kept strip is centred.
    const double shift = (90000 - width) / 2;
    const auto lock = service().context->lock();
    for (const bool nearest : {false, true}) {
        auto effect = create(L"リサイズ");
        setNumber(*effect, L"拡大率", 10000);
        setNumber(*effect, L"X", 10000);
        setCheck(*effect, L"補間なし", nearest);
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect->filterVideo(context, upload(picture));
        ASSERT_NE(result, nullptr) << nearest;
        const Image got = read(*result);
        ASSERT_EQ(got.width, width) << nearest;
        ASSERT_EQ(got.height, height) << nearest;
        // Columns at both edges, the middle and two points in between, so both a squeeze and a
        // drift of the strip would show.
        for (const int x : {0, 3000, width / 2, 12000, width - 1}) {
            for (const int y : {0, 250, height - 1}) {
                // The reads use the full scale of 10000, which shows that the kept strip is not
                // squeezed to fit.
                const double sx = (x + shift + 0.5) / kx, sy = (y + 0.5) / ky;
                const Pixel expected = nearest ? picture.clamped(int(std::floor(sx)), int(std::floor(sy)))
                                               : bilinear(picture, sx, sy, Address::Clamp);
                for (size_t c = 0; c < 4; ++c) {
                    EXPECT_NEAR(got.at(x, y)[c], expected[c], 0.01)
                        << (nearest ? "nearest " : "") << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

// The shake of one octave at a frame: alternate half waves of the period, scaled by three
// draws of the generator seeded with the object and the wave's number.
std::array<double, 3> quakeOctave(const std::array<double, 3>& amplitude, int period, bool random, int frame, int start,
                                  int end, int index, int layer, int octave)
{
    // Whole periods since the object's start; t is the fraction of the current period that has
    // passed.
    const int wave = (frame - start) / period;
    const double t = double((frame - start) % period) / period;
    // Odd waves add π, so consecutive half waves swing to opposite sides. Period 4 with frame −
    // start = 5 gives wave 1, t = 0.25 and sin(1.25π) ≈ −0.707.
    const double phase = t * std::numbers::pi + (wave % 2 ? std::numbers::pi : 0);
    // With period 1, t is always 0 and the sine would always be 0. The cosine gives +1 and −1
    // instead, by the parity of the wave.
    const double w = period == 1 ? std::cos(phase) : std::sin(phase);
    // Mixes the object's end, index, start, octave and layer in 64 bits, then keeps the low 32
    // bits as a signed seed. End 1, index 2, start 3, octave 0, layer 5: ((16 ^ 2) · 16 ^ 3) · 256
    // ^ 5 = 74501.
    const int64_t mixed = (((((int64_t(end) * 16) ^ index) * 16) ^ start) * 256) ^ (0xdf3 * octave) ^ layer;
    // The wave number is part of the seed, so every frame within one wave draws the same
    // strengths.
    Effect::HashRandom generator(int32_t(uint32_t(mixed & 0xffffffff)), wave);
    std::array<double, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
        // Three draws in X, Y, Z order. Without random, the set amplitude is used as it is.
        out[i] = amplitude[i] * (random ? generator.draw() : 1.0) * w;
    }
    return out;
}

// The filter's seed must match the 64-bit mix cut to 32 bits. End −1 gives −16 · 16 · 256 =
// −65536. End 0x10000000 is shifted wholly out of the low 32 bits, which leaves only layer 7.
TEST_F(DeformationFiltersTest, QuakeSeedMixesUnsigned)
{
    struct Case {
        int32_t end, index, start, octave, layer, seed;
    };
    const Case cases[] = {
        {1, 2, 3, 0, 5, 74501},
        {1, 2, 3, 1, 5, 74501 ^ 0xdf3},
        {-1, 0, 0, 0, 0, -65536},
        {0x10000000, 0, 0, 0, 7, 7},
        {INT32_MAX, INT32_MIN, INT32_MAX, 2, INT32_MIN, int32_t(0x8000ff00u ^ (0xdf3u * 2))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Effect::QuakeFilter::seed(c.end, c.index, c.start, c.octave, c.layer), c.seed)
            << c.end << " " << c.index << " " << c.start << " " << c.octave << " " << c.layer;
    }
}

TEST_F(DeformationFiltersTest, QuakeMovesTheOffsetEachFrame)
{
    struct Case {
        double period;
        bool random, complex;
        int index, layer;
    };
    // Covers period 1 (the cosine case), odd and even periods, random strengths, and complex mode
    // with several octaves.
    const Case cases[] = {
        {1, false, false, 0, 0}, {1, true, false, 0, 2}, {3, false, false, 1, 0},
        {4, true, false, 0, 0},  {4, true, true, 2, 5},  {7, false, true, 0, 1},
    };
    const std::array<double, 3> amplitude = {10, -20, 30};
    const int start = 5, end = 60;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        auto effect = create(L"振動");
        setNumber(*effect, L"X", amplitude[0]);
        setNumber(*effect, L"Y", amplitude[1]);
        setNumber(*effect, L"Z", amplitude[2]);
        setNumber(*effect, L"周期", c.period);
        setCheck(*effect, L"ランダムに強さを変える", c.random);
        setCheck(*effect, L"複雑に振動", c.complex);
        auto object = EffectTest::makeObject(start, end);
        for (int frame = start; frame < start + 20; ++frame) {
            Render::RenderContext context = EffectTest::makeContext(object, frame, c.layer, c.index);
            // The view starts away from zero, so the test shows that the shake is added to the
            // view rather than written over it.
            context.view.x = 1;
            context.view.y = 2;
            context.view.z = 3;
            std::array<double, 3> expected{1, 2, 3};
            double weight = 1;
            // Complex mode adds octaves, halving the period and the weight each time: period 7
            // gives 7, 3 and 1 at weights 1, 0.5 and 0.25. The loop stops once the period reaches
            // 0.
            for (int n = int(c.period), octave = 0; n > 0; n /= 2, ++octave, weight /= 2) {
                const auto part = quakeOctave(amplitude, n, c.random, frame, start, end, c.index, c.layer, octave);
                for (size_t i = 0; i < 3; ++i) {
                    expected[i] += part[i] * weight;
                }
                // A plain shake uses only the first octave.
                if (!c.complex) {
                    break;
                }
            }
            auto image = upload(BlurReference::testPicture(2, 2));
            const Media::ResourceBuffer* address = image.get();
            // The shake moves the view only, so the picture must come back as the same buffer.
            EXPECT_EQ(effect->filterVideo(context, std::move(image)).get(), address);
            const std::string what = "period " + std::to_string(c.period) + " frame " + std::to_string(frame);
            EXPECT_NEAR(context.view.x, expected[0], 1e-3) << what;
            EXPECT_NEAR(context.view.y, expected[1], 1e-3) << what;
            EXPECT_NEAR(context.view.z, expected[2], 1e-3) << what;
            if (c.period == 1 && !c.random) {
                // Whole swings to one side and back.
                const double side = (frame - start) % 2 ? -1 : 1;
                EXPECT_NEAR(context.view.x, 1 + 10 * side, 1e-4) << what;
                EXPECT_NEAR(context.view.z, 3 + 30 * side, 1e-4) << what;
            }
        }
    }
}

TEST_F(DeformationFiltersTest, EqualObjectsShakeAlike)
{
    auto first = create(L"振動");
    auto second = create(L"振動");
    // A new shake varies its strength at random.
    EXPECT_TRUE(item<Effect::EffectItemCheck>(*first, L"ランダムに強さを変える").value);
    setNumber(*first, L"周期", 3);
    setNumber(*second, L"周期", 3);
    auto one = EffectTest::makeObject(10, 50);
    auto other = EffectTest::makeObject(10, 50);
    auto elsewhere = EffectTest::makeObject(10, 51);
    int differing = 0;
    for (int frame = 10; frame < 30; ++frame) {
        // All three contexts share frame, layer and index; only the object differs.
        Render::RenderContext a = EffectTest::makeContext(one, frame, 3, 1);
        Render::RenderContext b = EffectTest::makeContext(other, frame, 3, 1);
        Render::RenderContext c = EffectTest::makeContext(elsewhere, frame, 3, 1);
        // A null image is passed because the shake is found from the context alone.
        first->filterVideo(a, nullptr);
        second->filterVideo(b, nullptr);
        // The second instance is reused for the other object, so any difference comes from the
        // object's end frame being part of the seed.
        second->filterVideo(c, nullptr);
        EXPECT_EQ(a.view.x, b.view.x) << frame;
        EXPECT_EQ(a.view.y, b.view.y) << frame;
        // Frames are counted rather than required to differ every time, since two draws may happen
        // to coincide.
        differing += a.view.x != c.view.x ? 1 : 0;
    }
    // Another end frame seeds other strengths.
    EXPECT_GT(differing, 0);
}

TEST_F(DeformationFiltersTest, QuakeKeepsStillAtUnusableTimes)
{
    auto effect = create(L"振動");
    setCheck(*effect, L"複雑に振動", true);
    setNumber(*effect, L"周期", 100);
    auto object = EffectTest::makeObject(0, 50);
    // NaN, very large and infinite times override the context's time. The view is expected to stay
    // at zero instead of taking a NaN or a huge offset.
    for (const double time : {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        context.time = time;
        effect->filterVideo(context, nullptr);
        EXPECT_EQ(context.view.x, 0) << time;
        EXPECT_EQ(context.view.y, 0) << time;
    }
}

// centerX and centerY shift the centre from the picture's middle. width and height shape each
// ring. offset is how far the rings have travelled. count, spacing and growth limit, thin out and
// ramp the rings.
struct Ripple {
    double centerX, centerY, width, height, offset;
    int count, spacing, growth;
};

// Rings of 2 x width numbered outward from the running offset; a pixel of a ring that moves is
// read at its distance from the centre scaled by the wave.
Image ripple(const Image& in, const Ripple& r)
{
    // The centre in texel coordinates: half the picture plus the asked shift.
    const double cx = in.width / 2.0 + r.centerX, cy = in.height / 2.0 + r.centerY;
    // mx turns a distance into ring numbers, one ring per 2 · width texels. my is half the height,
    // the peak pull in texels.
    const double mx = 1 / (r.width * 2), my = r.height / 2;
    // Only every (spacing + 1)-th ring moves. rings limits how many ring slots count, and is 0
    // when count is 0, which means no limit. amplifier is the number of slots over which strength
    // ramps.
    const int interval = r.spacing + 1, rings = interval * r.count, amplifier = interval * r.growth;
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const double qx = x + 0.5 - cx, qy = y + 0.5 - cy, distance = std::hypot(qx, qy);
            // The centre pixel has no direction to move in, and the division by distance below
            // needs it excluded.
            if (distance == 0) {
                continue;
            }
            // Rings are numbered outward from the running offset, so k falls as the distance
            // grows. Width 3, offset 30 and distance 18 give v = 2, so the pixel is at the start
            // of ring 2.
            const double v = (r.offset - distance) * mx;
            const int k = int(std::floor(v));
            // With a count, rings past the offset (k < 0) or beyond the last slot stay still.
            // Skipped slots also stay still; C++ `%` makes negative odd k non-zero, so those are
            // skipped too.
            if ((rings > 0 && (k < 0 || k >= rings)) || k % interval != 0) {
                continue;
            }
            // cos − 1 lies in [−2, 0], so each ring pulls its reads toward the centre, by up to
            // `height` texels at mid-ring; it is divided by distance to scale the offset vector.
            double a = (std::cos(2 * std::numbers::pi * (v - k)) - 1) * my / distance;
            // A positive growth ramps the first rings from nothing. With growth 3 and spacing 0,
            // ring 1 moves at 1/3 strength and ring 3 onward at full strength.
            if (amplifier > 0 && k < amplifier) {
                a *= double(k) / amplifier;
            } else if (amplifier < 0) {
                a = k < -amplifier ? -a * (1 - double(k) / -amplifier) : 0;
            }
            // Border addressing, so reads past the edge take the border value rather than a
            // clamped edge texel.
            out.pixels[size_t(y * in.width + x)] = bilinear(in, x + 0.5 + qx * a, y + 0.5 + qy * a, Address::Border);
        }
    }
    return out;
}

TEST_F(DeformationFiltersTest, RippleMovesTheRingsItIsAskedFor)
{
    const Ripple cases[] = {
        {0.5, 0.5, 3, 4, 30, 0, 0, 0},  {0.5, 0, 3, 4, 30, 3, 0, 0}, {-3.5, 2, 2.5, -6, 25, 0, 1, 0},
        {0, 0, 2, 5, 20, 2, 2, 0},      {0, 0, 3, 4, 30, 0, 0, 3},   {2, -1, 3, 4, 36, 0, 0, -2},
        {0.5, 0.5, 1, 40, 12, 0, 0, 0}, {0, 0, 3, 4, -6, 0, 0, 0},
    };
    // 30 frames per second, one-to-one, so that frame differences convert to seconds predictably.
    Edit::Scene scene{1, 0};
    scene.videoRate = 30;
    scene.videoScale = 1;
    const Image picture = BlurReference::testPicture(24, 20);
    const auto lock = service().context->lock();
    for (const Ripple& c : cases) {
        const std::string what = "centre " + std::to_string(c.centerX) + "," + std::to_string(c.centerY) + " rings " +
                                 std::to_string(c.count) + " spacing " + std::to_string(c.spacing) + " growth " +
                                 std::to_string(c.growth) + " offset " + std::to_string(c.offset);
        auto effect = create(L"波紋");
        setNumber(*effect, L"中心X", c.centerX);
        setNumber(*effect, L"中心Y", c.centerY);
        setNumber(*effect, L"幅", c.width);
        setNumber(*effect, L"高さ", c.height);
        // Ten frames at 30 per second: the offset is a third of the speed.
        setNumber(*effect, L"速度", c.offset * 3);
        // The integer items are written directly on their value.
        item<Effect::EffectItemInteger>(*effect, L"波紋数").value = c.count;
        item<Effect::EffectItemInteger>(*effect, L"波紋間隔").value = c.spacing;
        item<Effect::EffectItemInteger>(*effect, L"増幅減衰回数").value = c.growth;
        auto object = EffectTest::makeObject(5, 40);
        // The object starts at frame 5, so frame 15 is ten frames in, which is what the speed
        // comment relies on.
        Render::RenderContext context = EffectTest::makeContext(object, 15);
        context.scene = &scene;
        auto result = effect->filterVideo(context, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        const Image got = read(*result);
        BlurReference::expectImage(got, ripple(picture, c), 0.01f, what);
        // A centre shift of 0.5 on a 24 × 20 picture puts the centre on the middle of texel (12,
        // 10), at distance 0.
        if (c.centerX == 0.5 && c.centerY == 0.5) {
            // The original is compared after an upload and read-back, so upload rounding does not
            // count as a change.
            EXPECT_EQ(got.at(12, 10), read(*upload(picture)).at(12, 10)) << what << ": the centre pixel stays";
        }
    }
}

// length is the reach of the shift in texels, period the wave length in lines, speed the number of
// cycles per second. vertical shifts columns instead of rows; random uses the noise table.
struct Raster {
    int length, period;
    double speed;
    bool vertical, random;
};

// The wave at a line: one sinusoid, or nine of random amplitudes from the table (256 x 256,
// row by row) when there is one.
float rasterWave(int line, float cycle, int period, const std::vector<float>* table)
{
    // Computed in float to match the filter's precision.
    const float twoPiOverPeriod = float(2 * std::numbers::pi / period);
    if (!table) {
        // A plain sine of the line number, shifted by the cycle, repeating every `period` lines.
        return std::sin((float(line) + cycle) * twoPiOverPeriod);
    }
    // Table reads outside 256 × 256, including those at negative indices, count as zero.
    const auto at = [table](int x, int y) {
        return x < 0 || y < 0 || x >= 256 || y >= 256 ? 0.0f : (*table)[size_t(y * 256 + x)];
    };
    // Three layers drift at 1, 1/2 and 1/4 of the cycle, each with harmonics at 1, 2 and 4 times
    // the base frequency.
    const float speeds[3] = {1, 0.5f, 0.25f};
    const int factors[3] = {1, 2, 4};
    // The nine weights add up to 49, so dividing by 49 makes the sum a weighted mean of the terms.
    const float weights[3][3] = {{16, 8, 4}, {8, 4, 2}, {4, 2, 1}};
    float sum = 0;
    for (int c = 0; c < 3; ++c) {
        const float x = float(line) + cycle * speeds[c];
        for (int f = 0; f < 3; ++f) {
            const float phase = x * float(factors[f]);
            // m counts which wave of the harmonic the phase lies in, offset per term so the nine
            // terms read different cells. A new amplitude therefore applies at each wave.
            const int m = int(phase * (1.0f / float(period))) + 1 + f + 6 * c;
            const int i = m % 256;
            // The first layer reads along rows 1 to 3, the second along columns 7 to 9, and the
            // third down the diagonal.
            const float a = c == 0 ? at(i, 1 + f) : c == 1 ? at(7 + f, i) : at(i, i);
            sum += std::sin(phase * twoPiOverPeriod) * a * weights[f][c] / 49;
        }
    }
    return sum;
}

// Each output line averages its input texels between the shifts of the lines beside it; the
// canvas is wider (taller) by the reach on both sides.
Image raster(const Image& in, const Raster& r, double seconds, const std::vector<float>* table)
{
    // The number of lines that shift: rows for a horizontal raster, columns for a vertical one.
    const int extent = r.vertical ? in.width : in.height;
    // Time times speed advances the wave, and the remaining terms place it against the picture's
    // middle. Extent 10 and period 8 give 8 · 2 − 5 = 11, so at 7/30 s and speed 0.5 the cycle is
    // 0.933 + 11 ≈ 11.93.
    const float cycle = float(seconds * r.speed * r.period + r.period * (extent / r.period + 1) - extent / 2);
    // The canvas grows by the reach on both sides, across the direction the lines shift in.
    Image out{in.width + (r.vertical ? 0 : 2 * r.length), in.height + (r.vertical ? 2 * r.length : 0), {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int line = r.vertical ? x : y;
            // The waves at the two neighbouring lines bound the span, so a steep wave blends its
            // texels instead of tearing.
            const float s1 = rasterWave(line - 1, cycle, r.period, table);
            const float s2 = rasterWave(line + 1, cycle, r.period, table);
            // Both ends of the span are −length plus the rounded shift. With length 3, s1 = −1 and
            // s2 = 0.5, a = −3 + int(−2.5) = −5 and b = −3 + int(2) = −1.
            const int a = -r.length + int(std::min(s1, s2) * float(r.length) + 0.5f);
            const int b = -r.length + int(std::max(s1, s2) * float(r.length) + 0.5f);
            Pixel sum{};
            for (int i = a; i <= b; ++i) {
                // Every texel of the span counts equally, so the pixel is the mean over b − a + 1
                // reads.
                DeformationReference::accumulate(sum, r.vertical ? in.at(x, y + i) : in.at(x + i, y),
                                                 1.0f / float(b - a + 1));
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

void DeformationFiltersTest::expectRasters(std::span<const Raster> cases, const Image& picture, int frame)
{
    // 30 frames per second, so that frame / 30 gives the reference's seconds.
    Edit::Scene scene{1, 0};
    scene.videoRate = 30;
    scene.videoScale = 1;
    // The table is passed to the reference only for random cases.
    const std::vector<float> table = Resource::NoiseTexture::makePermutationValues();
    const auto lock = service().context->lock();
    for (const Raster& c : cases) {
        const std::string what = "reach " + std::to_string(c.length) + " period " + std::to_string(c.period) +
                                 (c.vertical ? " vertical" : "") + (c.random ? " random" : "");
        auto effect = create(L"ラスター");
        // The reach is set through 横幅, the period through 高さ and the speed through 周期.
        setNumber(*effect, L"横幅", c.length);
        setNumber(*effect, L"高さ", c.period);
        setNumber(*effect, L"周期", c.speed);
        setCheck(*effect, L"縦ラスター", c.vertical);
        setCheck(*effect, L"ランダム振幅", c.random);
        auto object = EffectTest::makeObject(0, 40);
        Render::RenderContext context = EffectTest::makeContext(object, frame);
        context.scene = &scene;
        auto result = effect->filterVideo(context, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        // The frame becomes seconds at 30 per second to match the scene.
        BlurReference::expectImage(read(*result), raster(picture, c, frame / 30.0, c.random ? &table : nullptr), 0.01f,
                                   what);
    }
}

TEST_F(DeformationFiltersTest, RasterShiftsLinesAlongTheWave)
{
    const Raster cases[] = {
        {3, 8, 0.5, false, false}, {3, 8, 0.5, true, false}, {5, 3, -2, false, false}, {1, 40, 1, true, false},
        {4, 6, 0.25, false, true}, {4, 6, 0.25, true, true}, {7, 2, 3, false, true},
    };
    // Both directions, a negative speed, a period longer than the picture, and random amplitudes.
    expectRasters(cases, BlurReference::testPicture(13, 10), 7);
}

TEST_F(DeformationFiltersTest, RasterAveragesLongSpansAsShortOnes)
{
    // A wide reach over a short period makes spans of up to 2 · reach + 1 texels, far past the
    // picture's ends: they are averaged from running sums along the lines.
    const Raster cases[] = {
        {40, 3, 0.5, false, false}, {40, 3, 0.5, true, false}, {25, 4, -1, false, true}, {60, 5, 2, true, true}};
    // An odd-sized picture, so spans and halves do not divide evenly.
    expectRasters(cases, BlurReference::testPicture(37, 29), 5);
}

TEST_F(DeformationFiltersTest, ImageLoopTilesShowThePictureShiftedAndWrapped)
{
    // Output texel (x, y) shows the picture at (x, y) + shift round its edges, read between the
    // four nearest texels: whether the canvas is one pass or tiles copied into place.
    struct Case {
        int columns, rows;
        double offsetX, offsetY;
    };
    const Case cases[] = {{1, 1, 0.25, -0.3}, {3, 2, 0.25, -0.3}, {2, 3, -1.5, 0}, {4, 1, 0, 0.5}};
    const Image picture = BlurReference::testPicture(7, 5);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows) + " offset " +
                                 std::to_string(c.offsetX) + ", " + std::to_string(c.offsetY);
        auto effect = create(L"画像ループ");
        setNumber(*effect, L"横回数", c.columns);
        setNumber(*effect, L"縦回数", c.rows);
        setNumber(*effect, L"オフセットX", c.offsetX);
        setNumber(*effect, L"オフセットY", c.offsetY);
        auto object = EffectTest::makeObject(0, 40);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect->filterVideo(context, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        // fmod keeps the sign: −0.3 of 5 rows is a shift of −1.5, and −1.5 columns of a whole
        // width is a shift of 0.
        const float shiftX = float(std::fmod(c.offsetX, 1.0) * picture.width);
        const float shiftY = float(std::fmod(c.offsetY, 1.0) * picture.height);
        Image expected{picture.width * c.columns, picture.height * c.rows, {}};
        // Double modulo, so that negative coordinates wrap round to the far edge.
        const auto wrapped = [&](int x, int y) {
            return picture.at(((x % picture.width) + picture.width) % picture.width,
                              ((y % picture.height) + picture.height) % picture.height);
        };
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                // A hand-written bilinear read with wrapping, so the seams between tiles are
                // checked as well.
                const float qx = float(x) + shiftX, qy = float(y) + shiftY;
                const int bx = int(std::floor(qx)), by = int(std::floor(qy));
                const float fx = qx - float(bx), fy = qy - float(by);
                Pixel sum{};
                DeformationReference::accumulate(sum, wrapped(bx, by), (1 - fx) * (1 - fy));
                DeformationReference::accumulate(sum, wrapped(bx + 1, by), fx * (1 - fy));
                DeformationReference::accumulate(sum, wrapped(bx, by + 1), (1 - fx) * fy);
                DeformationReference::accumulate(sum, wrapped(bx + 1, by + 1), fx * fy);
                expected.pixels.push_back(sum);
            }
        }
        BlurReference::expectImage(read(*result), expected, 0.01f, what);
    }
}

TEST_F(DeformationFiltersTest, RasterWithoutReachOrPeriodReturnsTheInput)
{
    const auto lock = service().context->lock();
    // No reach and no period each give a pass-through, and a reach of 0.4 is treated like 0.
    for (const auto& [length, period] : {std::pair{0.0, 100.0}, std::pair{100.0, 0.0}, std::pair{0.4, 10.0}}) {
        auto effect = create(L"ラスター");
        setNumber(*effect, L"横幅", length);
        setNumber(*effect, L"高さ", period);
        auto object = EffectTest::makeObject(0, 40);
        Render::RenderContext context = EffectTest::makeContext(object, 3);
        auto input = upload(BlurReference::testPicture(5, 4));
        const Media::ResourceBuffer* address = input.get();
        // The same buffer must come back; a copy would fail the check.
        EXPECT_EQ(effect->filterVideo(context, std::move(input)).get(), address) << length << " " << period;
    }
}

// centerWidth is the hole left at the middle, zoom a percent, angle in degrees, spiral the twist.
struct Polar {
    double centerWidth, zoom, angle, spiral;
};

// Around the centre of a square canvas: the angle picks the column (wrapping round the width),
// the distance the row; a footprint wider than a pixel is averaged over two rows of samples.
Image polar(const Image& in, const Polar& p, int& side)
{
    const double w = in.width, h = in.height, twoPi = 2 * std::numbers::pi;
    // The radius of the output circle. A 16 × 12 picture at 100 % gives 28/π ≈ 8.91, plus the
    // hole.
    const double radius = p.zoom / 100 * (w + h) / std::numbers::pi + p.centerWidth;
    // The angle is wrapped into [0, 360): −725 becomes −5, then 355, and 3600 becomes 0.
    const double degrees = std::fmod(std::fmod(p.angle, 360) + 360, 360);
    const double pix = degrees * std::numbers::pi / 180 + 3.5 * std::numbers::pi;
    // The spiral adds angle in proportion to the distance in from the rim, `spiral` whole turns
    // over the ring's width.
    const double pia = p.spiral * twoPi / (radius - p.centerWidth);
    // The spiral's twist widens each pixel's footprint along the picture's width, capped at one
    // whole width.
    const double pio = std::min(std::fabs(pia * w * 2 * std::sqrt(2.0) / twoPi), w);
    // kx is texels per radian, so one turn covers the width. ky maps the radius onto the height
    // plus the hole.
    const double kx = w / twoPi, ky = (h + p.centerWidth) / radius;
    // The canvas is the square around the circle: ceil(2 · 8.91) = 18 for the plain 16 × 12 case.
    side = int(std::ceil(2 * radius));
    Image out{side, side, {}};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius, r = std::hypot(dx, dy);
            double u = (pix + pia * (radius - r) - std::atan2(dy, dx)) * kx;
            // u is wrapped into [0, w) so that the angle seam joins the picture's two edges.
            u -= std::floor(u / w) * w;
            // Distances inside the hole give v < 0, which border addressing in V turns into the
            // border value.
            const double v = r * ky - p.centerWidth;
            // The arc per pixel in texels, with r held at 1 or more so the centre does not blow
            // up, plus the spiral's spread.
            const double footprint = kx / std::max(r, 1.0) * std::sqrt(2.0) + pio;
            if (footprint < 1.05) {
                out.pixels.push_back(bilinear(in, u, v, Address::MirrorUBorderV));
                continue;
            }
            // Reads are spread along u only, in two rows a quarter texel either side of v, each
            // weighted 0.5/n.
            const int n = int(std::min(footprint / 2 + 1.5, 16.0));
            Pixel sum{};
            for (int i = 0; i < n; ++i) {
                const double at = u + ((i + 0.5) / n - 0.5) * footprint;
                for (const double row : {v - 0.25, v + 0.25}) {
                    DeformationReference::accumulate(sum, bilinear(in, at, row, Address::MirrorUBorderV),
                                                     0.5f / float(n));
                }
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

TEST_F(DeformationFiltersTest, PolarWrapsThePictureRoundTheCentre)
{
    const Polar cases[] = {
        {0, 100, 0, 0},  {0, 100, 90, 0},   {3, 150, -725, 0}, {0, 100, 3600, 0},
        {2, 120, 33, 1}, {0, 100, 0, -2.5}, {5, 800, 180, 0},
    };
    const Image picture = BlurReference::testPicture(16, 12);
    const auto lock = service().context->lock();
    for (const Polar& c : cases) {
        const std::string what = "centre " + std::to_string(c.centerWidth) + " zoom " + std::to_string(c.zoom) +
                                 " angle " + std::to_string(c.angle) + " spiral " + std::to_string(c.spiral);
        auto effect = create(L"極座標変換");
        setNumber(*effect, L"中心幅", c.centerWidth);
        setNumber(*effect, L"拡大率", c.zoom);
        setNumber(*effect, L"回転", c.angle);
        setNumber(*effect, L"渦巻", c.spiral);
        auto object = EffectTest::makeObject(0, 40);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        // The view centre starts away from zero, to show that the filter resets it.
        context.view.cx = 7;
        context.view.cy = -3;
        auto result = effect->filterVideo(context, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        int side = 0;
        const Image expected = polar(picture, c, side);
        // The output must be the square computed by the reference; its width is checked separately
        // from the pixels.
        EXPECT_EQ(result->width, uint32_t(side)) << what;
        // A slightly looser tolerance, since the angle and distance reads are sensitive near the
        // centre.
        BlurReference::expectImage(read(*result), expected, 0.015f, what);
        // The canvas is centred on the circle's centre.
        EXPECT_EQ(context.view.cx, 0) << what;
        EXPECT_EQ(context.view.cy, 0) << what;
    }
}

// way picks push (0), scale from the centre (1) or rotate about it (2). x, y, angle, size and
// aspect place the map; blur softens it. amountX and amountY are the strengths; fitSize stretches
// the map over the object.
struct Displacement {
    int way;
    double x, y, angle, size, aspect, blur, amountX, amountY;
    bool fitSize;
};

// A footprint read of the picture over [lo, hi]: one linear read at its centre when it is below
// 1.05 pixels on both axes, else an even grid of up to 16 x 16 reads.
Pixel footprint(const Image& in, double lox, double loy, double hix, double hiy)
{
    // The extents may be negative when the bounds are reversed; the magnitudes are used for the
    // sample counts.
    const double ex = hix - lox, ey = hiy - loy;
    if (std::fabs(ex) < 1.05 && std::fabs(ey) < 1.05) {
        return bilinear(in, (lox + hix) / 2, (loy + hiy) / 2, Address::Border);
    }
    // The same count rule as resize: an extent of 4 gives 3 reads, and extents past 29 are capped
    // at 16.
    const int n = int(std::min(std::fabs(ex) / 2 + 1.5, 16.0)), m = int(std::min(std::fabs(ey) / 2 + 1.5, 16.0));
    Pixel sum{};
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            DeformationReference::accumulate(
                sum, bilinear(in, lox + (i + 0.5) / n * ex, loy + (j + 0.5) / m * ey, Address::Border),
                1.0f / float(n * m));
        }
    }
    return sum;
}

// The map laid over the object (centred, turned, scaled) pushes each pixel's read: by its red and
// green against half its alpha, four map reads around the pixel spanning the area read.
Image displace(const Image& in, const Image& givenMap, const Displacement& c)
{
    // The map is blurred on the CPU with the radius truncated to an integer, before any read.
    const Image map = c.blur > 0 ? BlurReference::blur(givenMap, int(c.blur), 0, 0) : givenMap;
    // k scales the map so its longer side is `size`. f is the aspect as a fraction: positive
    // narrows the width, negative the height. For an 8 × 6 map, size 16 and aspect −40 give a 16 ×
    // 7.2 map.
    const double k = c.size / std::max(givenMap.width, givenMap.height), f = c.aspect / 100;
    const double mapWidth = c.fitSize ? in.width : map.width * k * (f > 0 ? 1 - f : 1);
    const double mapHeight = c.fitSize ? in.height : map.height * k * (f < 0 ? 1 + f : 1);
    const double a = c.angle * std::numbers::pi / 180, sa = std::sin(a), ca = std::cos(a);
    // Way 0 pushes by twice the amount per unit of (channel − alpha/2): full red at full alpha
    // gives 0.5 · 2 · amount, exactly the amount.
    double lenX = c.amountX * 2, lenY = c.amountY * 2;
    if (c.way == 1) {
        // Positive values give 2/(v + 1) − 2, which shrinks (v = 1 gives −1); negative values give
        // −2v, which grows.
        const auto grow = [](double v) { return v > 0 ? 2 / (v + 1) - 2 : -2 * v; };
        const double v = c.amountX / 100, r = c.amountY / 100;
        // A positive aspect amount weakens the X scaling, and a negative one weakens the Y
        // scaling.
        lenX = grow(r > 0 ? v * (1 - r) : v);
        lenY = grow(r < 0 ? v * (1 + r) : v);
    } else if (c.way == 2) {
        // Way 2 turns by the red channel only: 100 % with dx = 0.5 gives −2π, one whole turn.
        lenX = c.amountX / 100 * -4 * std::numbers::pi;
    }
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The pixel relative to the object's centre moved by the map's x and y.
            const double qx = px - in.width / 2.0 - c.x, qy = py - in.height / 2.0 - c.y;
            // Rotates the pixel into the map's frame by the asked angle.
            const double mx = (qy + 0.5) * sa + (qx + 0.5) * ca, my = (qy + 0.5) * ca - (qx + 0.5) * sa;
            // Map texel coordinates, with the map's centre on the object's centre.
            const double u = ((mx - 0.5) / mapWidth + 0.5) * map.width, v = ((my - 0.5) / mapHeight + 0.5) * map.height;
            double dx[4], dy[4];
            // The pixel and its right, lower and diagonal neighbours; their pushes bound the area
            // the pixel reads.
            const int steps[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int i = 0; i < 4; ++i) {
                const Pixel s = bilinear(map, u + steps[i][0], v + steps[i][1], Address::Border);
                // Half the alpha is neutral, so a channel at half of its alpha moves nothing; this
                // is why the half-grey map leaves the picture unchanged.
                dx[i] = s[0] - s[3] / 2;
                dy[i] = s[1] - s[3] / 2;
            }
            Pixel result{};
            if (c.way == 2) {
                // Sentinels, so the first corner sets both bounds.
                double lox = 1e30, loy = 1e30, hix = -1e30, hiy = -1e30;
                for (int i = 0; i < 4; ++i) {
                    const double cx = qx + steps[i][0], cy = qy + steps[i][1], t = dx[i] * lenX;
                    // Each corner is turned about the centre by its own angle, and the box round
                    // the turned corners is the footprint.
                    const double tx = cx * std::cos(t) - cy * std::sin(t), ty = cx * std::sin(t) + cy * std::cos(t);
                    lox = std::min(lox, tx), hix = std::max(hix, tx), loy = std::min(loy, ty), hiy = std::max(hiy, ty);
                }
                result =
                    footprint(in, px + lox - qx - 0.5, py + loy - qy - 0.5, px + hix - qx - 0.5, py + hiy - qy - 0.5);
            } else {
                double lox = *std::min_element(dx, dx + 4) * lenX, hix = *std::max_element(dx, dx + 4) * lenX;
                double loy = *std::min_element(dy, dy + 4) * lenY, hiy = *std::max_element(dy, dy + 4) * lenY;
                if (c.way == 1) {
                    // Way 1 multiplies the push by the offset from the centre, so it scales the
                    // picture about the centre instead of shifting it.
                    lox *= qx, hix *= qx, loy *= qy, hiy *= qy;
                }
                result = footprint(in, px + lox, py + loy, px + hix, py + hiy);
            }
            out.pixels[size_t(y * in.width + x)] = result;
        }
    }
    return out;
}

// Smooth colours: a read a little off its place changes them little.
Image smoothPicture(int width, int height)
{
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha rises from 0.6 to 1 down the picture, and the colour channels are scaled by
            // it.
            const float a = 0.6f + 0.4f * float(y) / float(height);
            image.pixels.push_back({a * float(x) / float(width), a * float(y) / float(height), a * 0.5f, a});
        }
    }
    return image;
}

class DisplacementTest : public DeformationFiltersTest {
protected:
    // The map is the render's named buffer "*map".
    std::shared_ptr<Effect::EffectBase> withMap(const Image& map)
    {
        // The map is stored under "map" with its texel count as its cost; the effect refers to it
        // as "*map".
        buffers.putBuffer("map", upload(map), int64_t(map.width) * map.height);
        auto effect = create(L"ディスプレイスメントマップ");
        item<Effect::EffectItemMaskSelect>(*effect, L"マップの種類").setFilePath(L"*map");
        return effect;
    }
    // A context whose resource cache holds the stored buffers, so that "*map" resolves.
    Render::RenderContext context()
    {
        Render::RenderContext result = EffectTest::makeContext(object, 0);
        result.resourceCache = &buffers;
        return result;
    }
    static void set(Effect::EffectBase& effect, const Displacement& c)
    {
        setSelect(effect, L"変形方法", c.way);
        setNumber(effect, L"X", c.x);
        setNumber(effect, L"Y", c.y);
        setNumber(effect, L"回転", c.angle);
        setNumber(effect, L"サイズ", c.size);
        setNumber(effect, L"縦横比", c.aspect);
        setNumber(effect, L"ぼかし", c.blur);
        // The amount items for each way; the rotate way has no Y amount.
        const wchar_t* amounts[3][2] = {{L"変形X", L"変形Y"}, {L"拡大変形", L"拡大縦横"}, {L"回転変形", nullptr}};
        // An unknown way sets no amounts, leaving the filter to reject it.
        if (c.way >= 0 && c.way < 3) {
            setNumber(effect, amounts[c.way][0], c.amountX);
            if (amounts[c.way][1]) {
                setNumber(effect, amounts[c.way][1], c.amountY);
            }
        }
        setCheck(effect, L"元のサイズに合わせる", c.fitSize);
    }

    // Room for the small maps these tests store.
    Render::ResourceCache buffers{1 << 20};
    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 40);
};

TEST_F(DisplacementTest, HalfGreyMovesNothing)
{
    Image grey{6, 5, {}};
    // Red and green at half the alpha push nothing in any way.
    grey.pixels.assign(30, {0.5f, 0.5f, 0.25f, 1});
    const Image picture = BlurReference::testPicture(14, 11);
    const auto lock = service().context->lock();
    const Image original = read(*upload(picture));
    for (const Displacement& c :
         {Displacement{0, 1, -2, 0, 40, 0, 0, 30, -20, false}, Displacement{1, 0, 0, 45, 40, 30, 0, 250, 40, false},
          Displacement{2, 3, 0, 0, 40, 0, 0, 300, 0, true}}) {
        auto effect = withMap(grey);
        set(*effect, c);
        Render::RenderContext at = context();
        auto result = effect->filterVideo(at, upload(picture));
        ASSERT_NE(result, nullptr) << c.way;
        // A tight tolerance, since a neutral map must leave the picture as uploaded.
        BlurReference::expectImage(read(*result), original, 0.002f, "way " + std::to_string(c.way));
    }
}

TEST_F(DisplacementTest, MapPushesTheReadsOfEachWay)
{
    Image map{8, 6, {}};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The first column has half alpha with zero red, so it pushes left, while the other
            // columns ramp red from 0 to 1.
            const float a = x == 0 ? 0.5f : 1.0f;
            map.pixels.push_back({a * float(x) / 7, a * (0.1f + 0.8f * float(y) / 5), 0, a});
        }
    }
    const Displacement cases[] = {
        {0, 0, 0, 0, 16, 0, 0, 3, -2, false},       {0, 2, -3, 30, 20, -40, 0, 6, 1, false},
        {0, 0, 0, 0, 16, 0, 2, 4, 4, false},        {1, 0, 0, 0, 16, 0, 0, 100, 0, false},
        {1, 1, 2, -20, 24, 25, 0, -60, -30, false}, {2, 0, 0, 0, 16, 0, 0, 20, 0, false},
        {2, -2, 1, 90, 18, 0, 0, -35, 0, true},     {0, 0, 0, 0, 16, 100, 0, 2, 2, true},
    };
    // A smooth picture, so that slightly different reads in the filter shift the colours only a
    // little.
    const Image picture = smoothPicture(20, 16);
    const auto lock = service().context->lock();
    for (const Displacement& c : cases) {
        const std::string what = "way " + std::to_string(c.way) + " angle " + std::to_string(c.angle) + " size " +
                                 std::to_string(c.size) + " aspect " + std::to_string(c.aspect) + " blur " +
                                 std::to_string(c.blur) + " amount " + std::to_string(c.amountX);
        auto effect = withMap(map);
        set(*effect, c);
        Render::RenderContext at = context();
        auto result = effect->filterVideo(at, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        BlurReference::expectImage(read(*result), displace(picture, map, c), 0.02f, what);
    }
}

// A map far larger than the object is drawn and blurred only where the object reads it; the
// pushes are those of the whole figure, read back and blurred on the CPU.
TEST_F(DisplacementTest, AMapLargerThanTheObjectPushesAsTheWholeMap)
{
    // Map size 64 and offsets of about 30 put most of the map off a 20 × 16 object.
    const Displacement cases[] = {
        {0, 30, -25, 0, 64, 0, 0, 6, -4, false},
        {0, -28, 20, 35, 64, 0, 4, 5, 5, false},
        {1, 25, 30, -20, 72, 30, 3, 80, 20, false},
        {2, -30, 0, 0, 64, -20, 2, 25, 0, false},
    };
    // Figures are drawn with Direct2D into WIC bitmaps.
    const System::SingletonHolder<Media::Direct2DService> direct2D(nullptr, L"Family That Is Not Installed");
    Media::ImageService images;
    // Registers the image service for figure drawing until the scope ends.
    const System::Singleton<Media::ImageService>::Scoped figureImages(images);
    const Image picture = smoothPicture(20, 16);
    const auto lock = service().context->lock();
    for (const Displacement& c : cases) {
        const std::string what = "way " + std::to_string(c.way) + " at " + std::to_string(c.x) + "," +
                                 std::to_string(c.y) + " angle " + std::to_string(c.angle) + " blur " +
                                 std::to_string(c.blur);
        // The default map: the circle.
        auto effect = create(L"ディスプレイスメントマップ");
        set(*effect, c);
        Render::RenderContext at = context();
        // The whole circle at the map's size, read back so the reference can blur and sample all
        // of it.
        const auto whole = item<Effect::EffectItemMaskSelect>(*effect, L"マップの種類")
                               .getMaskImage(at, uint32_t(c.size), uint32_t(c.size));
        ASSERT_NE(whole, nullptr) << what;
        const Image circle = read(*whole);
        auto result = effect->filterVideo(at, upload(picture));
        ASSERT_NE(result, nullptr) << what;
        // The filter must push as the whole map would, even though it draws only the part it
        // reads.
        BlurReference::expectImage(read(*result), displace(picture, circle, c), 0.02f, what);
    }
}

TEST_F(DisplacementTest, WithoutAMapOrSizeTheInputPasses)
{
    Image map{4, 4, {}};
    map.pixels.assign(16, {1, 0, 0, 1});
    struct Case {
        const char* what;
        Displacement settings;
        const wchar_t* path;
        // true expects the input buffer back; false expects a null result.
        bool same; // else no image
    };
    const Case cases[] = {
        {"size 0", {0, 0, 0, 0, 0, 0, 0, 5, 5, false}, L"*map", true},
        {"size below a half", {0, 0, 0, 0, 0.4, 0, 0, 5, 5, false}, L"*map", true},
        {"aspect 100", {0, 0, 0, 0, 20, 100, 0, 5, 5, false}, L"*map", true},
        {"aspect -100", {0, 0, 0, 0, 20, -100, 0, 5, 5, false}, L"*map", true},
        {"no such buffer", {0, 0, 0, 0, 20, 0, 0, 5, 5, false}, L"*none", true},
        {"unknown way", {7, 0, 0, 0, 20, 0, 0, 5, 5, false}, L"*map", false},
        {"negative way", {-1, 0, 0, 0, 20, 0, 0, 5, 5, false}, L"*map", false},
    };
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        auto effect = withMap(map);
        // Overrides the path set by withMap, so the missing-buffer case can point elsewhere.
        item<Effect::EffectItemMaskSelect>(*effect, L"マップの種類").setFilePath(c.path);
        set(*effect, c.settings);
        Render::RenderContext at = context();
        auto input = upload(BlurReference::testPicture(6, 5));
        const Media::ResourceBuffer* address = input.get();
        auto result = effect->filterVideo(at, std::move(input));
        if (c.same) {
            EXPECT_EQ(result.get(), address) << c.what;
        } else {
            EXPECT_EQ(result, nullptr) << c.what;
        }
    }
}

TEST_F(DisplacementTest, TheWayShowsItsOwnAmounts)
{
    auto effect = create(L"ディスプレイスメントマップ");
    // A new map is the circle, and its scene fit is the instance's own check.
    const auto& map = item<Effect::EffectItemMaskSelect>(*effect, L"マップの種類");
    // A new instance starts on figure 1, the circle.
    EXPECT_EQ(map.figure, 1);
    // The fit check must be this instance's own item, compared by address.
    EXPECT_EQ(map.fitCheck, &item<Effect::EffectItemCheck>(*effect, L"シーンの長さを合わせる"));
    const std::vector<std::wstring> amounts = {L"変形X", L"変形Y", L"拡大変形", L"拡大縦横", L"回転変形"};
    const std::vector<std::vector<bool>> shown = {
        {true, true, false, false, false}, {false, false, true, true, false}, {false, false, false, false, true}};
    for (int way = 0; way < 3; ++way) {
        setSelect(*effect, L"変形方法", way);
        // Visibility follows the way only after updateItemState.
        effect->updateItemState();
        for (size_t i = 0; i < amounts.size(); ++i) {
            EXPECT_EQ(item<Effect::EffectItemNumber>(*effect, amounts[i]).visible, shown[size_t(way)][i])
                << way << " " << i;
        }
    }
    // Choosing the way asks for the setting window anew; another item does not.
    Event::EventService events;
    Edit::EditService edit{events};
    // The update section records whether the setting panels need rebuilding.
    Edit::UpdateSection scope = edit.createUpdateSection();
    for (const auto& [name, rebuilt] : {std::pair{L"変形方法", true}, std::pair{L"サイズ", false}}) {
        // Cleared before each event, so that each result stands alone.
        scope.settingPanelsRebuild = false;
        Effect::EffectItem* changed = nullptr;
        for (Effect::EffectItem* entry : effect->items) {
            // The item is found by name; if several shared a name, the last would win.
            changed = entry->name == name ? entry : changed;
        }
        const Effect::ItemEvent event{Effect::ItemEvent::ItemChanged, &scope, nullptr, effect, changed};
        // The event is expected to return false, whichever item changed.
        EXPECT_FALSE(effect->procItemEvent(event));
        // Only a change of the way asks for the panels to be rebuilt.
        EXPECT_EQ(scope.settingPanelsRebuild, rebuilt) << std::string(name == std::wstring(L"サイズ") ? "size" : "way");
    }
}

} // namespace
