/*
 * Checks the noise filter against a CPU model of its pattern, and checks that the seed alone
 * decides where the pattern sits. NoiseReference rebuilds the alpha from the same NoiseTexture
 * generators the effect's resource module exposes. It layers six octaves of cosine-weighted value
 * noise and maps the sum through a formula chosen by type, then through threshold and strength.
 * The fixture's render writes a Settings into the effect's items by index, runs filterVideo on a
 * half-float copy of the picture and reads the result back. Both tests create the common resource
 * once, let every further filter share it, and hold the device context lock while rendering.
 */
#include "effect/builtin/NoiseFilter.h"

#include "effect/BlurReference.h"
#include "effect/EffectTestSupport.h"
#include "effect/HashRandom.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemSelect.h"
#include "resource/NoiseTexture.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using BlurReference::Image;

namespace {

// One test case. Strength and threshold are percentages, type picks one of the six pattern
// formulas in alpha, and mode 1 leaves the alpha channel untouched in the expected picture.
struct Settings {
    int type;
    double strength, threshold;
    int seed;
    int mode;
    double cycleX, cycleY;
};

// The noise pattern on the CPU from the generated tables.
class NoiseReference {
public:
    NoiseReference()
        : table(Resource::NoiseTexture::makeSmoothNoiseValues()),
          slices(Resource::NoiseTexture::makePermutationValues())
    {
    }

    // The alpha the pattern multiplies in at pixel (x, y) of a width x height image.
    double alpha(const Settings& s, int width, int height, int x, int y) const
    {
        // A fresh generator is made on every call, so the two draws depend only on the seed and
        // every pixel of one image gets the same shift.
        Effect::HashRandom random(s.seed, 0);
        const double r1 = random.draw(), r2 = random.draw();
        // The ratio stretches whatever lies above the threshold back over 0..1. For example,
        // threshold 30 gives limit 0.3 and ratio 1 / 0.7 ≈ 1.43.
        const double level = s.strength / 100, limit = s.threshold / 100, ratio = 1 / (1 - limit);
        // Scales by the cycle and shifts by the seed's draw times 256, centred on the image
        // middle. With width 24, cycleX 1 and x 12, px = 12 + r1 * 256 - 12, which is the shift
        // alone.
        const double px = x * s.cycleX + r1 * 256 - width * s.cycleX / 2;
        const double py = y * s.cycleY + r2 * 256 - height * s.cycleY / 2;
        const auto sat = [](double v) { return std::clamp(v, 0.0, 1.0); };
        double v = 0;
        // Types 1, 2 and 4 sum absolute noise values, while 0 and 5 keep the sign. Type 3 samples
        // the permutation table directly, without the ratio.
        switch (s.type) {
        case 0:
            v = sat((octaves(px, py, false) + 0.5 - limit) * ratio);
            break;
        case 1:
            v = sat((1 - 2 * octaves(px, py, true) - limit) * ratio);
            break;
        case 2:
            v = sat((2 * octaves(px, py, true) - limit) * ratio);
            break;
        case 3:
            // No change speed: the first slice alone.
            v = sat(bilinear(slices, px, py) - limit);
            break;
        case 4:
            v = sat((std::sin(((0.5 - octaves(px, py, true)) + px / 256) * 4 * std::numbers::pi) * 0.5 + 0.5 - limit) *
                    ratio);
            break;
        case 5:
            v = sat((std::sin(std::sin(octaves(px, py, false) * 8 * std::numbers::pi) * 2 * std::numbers::pi) * 0.5 +
                     0.5 - limit) *
                    ratio);
            break;
        }
        // Up to 100 % strength, the alpha fades from 1 towards v. Above that it scales v down,
        // reaching 0 at 200 %. With v 0.4, strength 50 gives 1 - 0.6 * 0.5 = 0.7, and strength 150
        // gives 0.5 * 0.4 = 0.2.
        return level <= 1 ? 1 + (v - 1) * level : (2 - level) * v;
    }

private:
    static double at(const std::vector<float>& values, int x, int y)
    {
        // Masking with 255 wraps both coordinates, negatives included, into the 256 by 256
        // row-major table.
        return values[size_t(y & 255) * 256 + size_t(x & 255)];
    }

    // Trilinear value noise: two 2D lattice slices are read from the one table, each found by the
    // shift in corner, and mixed by the cosine weight of the fraction of z.
    double valueNoise(double x, double y, double z) const
    {
        const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
        const int ix = int(fx), iy = int(fy), iz = int(fz);
        // The weight is 0, 0.5 and 1 at fractions 0, 0.5 and 1, and flat at both ends, so the
        // noise has no visible lattice edges.
        const auto weight = [](double f) { return (1 - std::cos(f * std::numbers::pi)) / 2; };
        const double wx = weight(x - fx), wy = weight(y - fy), wz = weight(z - fz);
        const auto mix = [](double a, double b, double w) { return a + (b - a) * w; };
        double slice[2];
        for (int k = 0; k < 2; ++k) {
            // The corners' offsets wrap after the 79-step shift, as the table repeats.
            const auto corner = [&](int dx, int dy) {
                // The base index is masked before dx or dy is added; at masks again, so 255 + 1
                // lands on 0.
                return at(table, ((ix + 79 * (iz + k)) & 255) + dx, ((iy + 79 * (iz + k)) & 255) + dy);
            };
            slice[k] = mix(mix(corner(0, 0), corner(1, 0), wx), mix(corner(0, 1), corner(1, 1), wx), wy);
        }
        return mix(slice[0], slice[1], wz);
    }

    // Each step halves the running sum before adding, so the first octave ends with weight 1/32
    // and the last with 1. The fixed offsets move each coarser octave to another part of the
    // table.
    double octaves(double x, double y, bool absolute) const
    {
        double n = 0, z = 0;
        for (int o = 0; o < 6; ++o) {
            const double value = valueNoise(x, y, z);
            n = n * 0.5 + (absolute ? std::fabs(value) : value);
            x = x * 0.5 + 0.02734375;
            y = y * 0.5 + 0.06640625;
            z = z * 0.5 + 0.12109375;
        }
        return n;
    }

    // Linear filtering with wrapping, texel centres at whole numbers.
    static double bilinear(const std::vector<float>& values, double x, double y)
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = int(fx), iy = int(fy);
        const double tx = x - fx, ty = y - fy;
        // The neighbours wrap through at, so x 255.5 mixes texels 255 and 0 equally.
        const double top = at(values, ix, iy) * (1 - tx) + at(values, ix + 1, iy) * tx;
        const double bottom = at(values, ix, iy + 1) * (1 - tx) + at(values, ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }

    // at reads both tables as 256 rows of 256 values, so each needs at least 65536 entries.
    std::vector<float> table;
    std::vector<float> slices;
};

class NoiseFilterTest : public Direct3DTest {
protected:
    // Item indices and types follow the filter's item order. Numbers get a one-value track, while
    // the seed and the two selects are set directly. The object and context are at frame 0.
    Image render(Effect::NoiseFilter& effect, const Settings& s, const Image& picture)
    {
        const auto number = [&](size_t item, double value) {
            EffectTest::setTrack(*static_cast<Effect::EffectItemNumber*>(effect.items[item]), L"移動無し", {value});
        };
        number(0, s.strength);
        number(4, s.cycleX);
        number(5, s.cycleY);
        number(6, s.threshold);
        static_cast<Effect::EffectItemInteger*>(effect.items[7])->value = s.seed;
        static_cast<Effect::EffectItemSelect*>(effect.items[8])->value = s.mode;
        static_cast<Effect::EffectItemSelect*>(effect.items[9])->value = s.type;
        auto object = EffectTest::makeObject(0, 10);
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect.filterVideo(
            context, makeHalfBuffer(uint32_t(picture.width), uint32_t(picture.height), picture.pixels));
        return BlurReference::read(service(), *result);
    }
};

std::string describeNoise(const Settings& s)
{
    return "type " + std::to_string(s.type) + " strength " + std::to_string(s.strength) + " threshold " +
           std::to_string(s.threshold) + " seed " + std::to_string(s.seed) + " mode " + std::to_string(s.mode) +
           " cycle " + std::to_string(s.cycleX) + "," + std::to_string(s.cycleY);
}

// Sixteen cases cover every type, with seed, cycle and mode variations, and the edges at strength
// 0 and 200 and threshold 100.
TEST_F(NoiseFilterTest, PatternsMatchTheTableReference)
{
    const Settings cases[] = {
        {0, 100, 0, 0, 0, 1, 1},       {1, 100, 0, 0, 0, 1, 1},   {2, 100, 0, 0, 0, 1, 1},
        {3, 100, 0, 0, 0, 1, 1},       {4, 100, 0, 0, 0, 1, 1},   {5, 100, 0, 0, 0, 1, 1},
        {0, 50, 30, 7, 1, 0.5, 2},     {2, 150, 10, 3, 0, 1, 1},  {3, 80, 20, 11, 1, 0.37, 1.3},
        {5, 100, 0, 5, 0, 0.25, 0.25}, {1, 0, 0, 0, 0, 1, 1},     {4, 200, 0, 0, 0, 1, 1},
        {4, 200, 0, 0, 1, 1, 1},       {0, 100, 100, 0, 0, 1, 1}, {2, 100, 100, 0, 1, 1, 1},
        {0, 199, 99, 100, 0, 3, 3},
    };
    const Image picture = BlurReference::testPicture(24, 16);
    const NoiseReference reference;
    Effect::NoiseFilter prototype;
    prototype.createCommonResource();
    const auto lock = service().context->lock();
    for (const Settings& s : cases) {
        Effect::NoiseFilter effect;
        effect.shareResource(prototype);
        const Image got = render(effect, s, picture);
        Image expected = picture;
        // At 200 % the factor 2 - level is 0, and at threshold 100 the ratio divides by zero, so
        // both cases expect alpha 0 directly.
        const bool covered = s.strength >= 200 || s.threshold >= 100;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                Pixel& p = expected.pixels[size_t(y * picture.width + x)];
                // Strength 0 gives 1 + (v - 1) * 0 = 1, so the picture must come back unchanged.
                if (s.strength <= 0) {
                    continue;
                }
                const float alpha = covered ? 0.0f : float(reference.alpha(s, picture.width, picture.height, x, y));
                // Mode 1 scales only the three colour channels. Mode 0 scales all four
                // premultiplied channels.
                for (size_t k = 0; k < (s.mode == 1 ? 3u : 4u); ++k) {
                    p[k] *= alpha;
                }
            }
        }
        // The sine of the last type turns the sum's rounding into a larger swing.
        BlurReference::expectImage(got, expected,
                                   s.type == 5   ? 0.01f
                                   : s.type == 3 ? 0.006f
                                                 : 0.003f,
                                   describeNoise(s));
    }
}

TEST_F(NoiseFilterTest, EqualSeedsDrawEqualPatternsAndAnotherSeedShiftsIt)
{
    // An opaque white picture makes the output alpha channel equal the pattern alpha, which the
    // loop below compares directly.
    Image white{32, 8, {}};
    white.pixels.assign(32 * 8, {1, 1, 1, 1});
    Effect::NoiseFilter first, second, third;
    first.createCommonResource();
    // Shared resources mean any difference between the three outputs comes from the settings, not
    // from separately generated textures.
    second.shareResource(first);
    third.shareResource(first);
    const auto lock = service().context->lock();
    const Settings seeded{0, 100, 0, 42, 0, 1, 1};
    const Image a = render(first, seeded, white);
    const Image b = render(second, seeded, white);
    // Equal seeds on different instances must give bit-identical pixels, not merely close ones.
    ASSERT_EQ(a.pixels, b.pixels);
    Settings other = seeded;
    other.seed = 43;
    const Image c = render(third, other, white);
    // Another seed moves the pattern: the pictures differ somewhere, and each matches the
    // reference at its own shift.
    EXPECT_NE(a.pixels, c.pixels);
    const NoiseReference reference;
    for (int x = 0; x < 32; ++x) {
        // Channel 3 of row 3 holds the bare pattern alpha, since mode 0 scales alpha and the input
        // is 1.
        ASSERT_NEAR(c.at(x, 3)[3], reference.alpha(other, 32, 8, x, 3), 0.003) << "column " << x;
    }
}

} // namespace
