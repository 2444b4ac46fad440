/*
 * Checks the chroma key, luminance key, colour key and edge filters, created by name on the
 * registered filter service, against CPU reference implementations within a tolerance per case.
 * Each picture is uploaded and read back first, so the reference and the filter start from the
 * same stored values. The service context stays locked while filters run. The last test checks
 * that the two edge-source checks exclude each other through item events.
 */
#include "effect/ColorReference.h"
#include "effect/FilterTestSupport.h"
#include "render/context/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using BlurReference::expectImage;
using namespace ColorReference;

namespace {

using Colour = std::optional<Pixel>;

// Copies the input so size and layout carry over, then replaces each pixel, stored row by row at y
// × width + x, with what f returns for it and its coordinates.
template <typename F> Image eachKeyPixel(const Image& in, F f)
{
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            out.pixels[size_t(y * in.width + x)] = f(in.at(x, y), x, y);
        }
    }
    return out;
}

// All four channels scale, alpha included, as a premultiplied pixel fades.
Pixel scaled(const Pixel& p, float k)
{
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}

struct ChromaCase {
    Colour key;
    double hueRange = 16, saturationRange = 96, boundary = 1;
    bool colorCorrection = false, transparencyCorrection = false;
};

// map: the key map of the picture for c.key.
Image chromaKey(const Image& in, const Image& map, const ChromaCase& c)
{
    if (!c.key) {
        return in;
    }
    // The boundary rounds to the erosion radius; a radius under 1 uses the map's own alpha instead
    // of the eroded one.
    const int r = int(std::lround(c.boundary));
    const Vec3 key = yuvOf(*c.key);
    return eachKeyPixel(in, [&](const Pixel& p, int x, int y) {
        const Pixel m = map.at(x, y);
        if (m[3] < 0.001f) {
            return Pixel{0, 0, 0, 0};
        }
        const float w = r < 1 ? m[3] : eroded(map, x, y, r);
        // Without transparency correction the max with 1 makes the second factor 1, so only w
        // counts. With it, map channel 0 clamped to [0, 1] scales the alpha further.
        const float a = w * std::min(std::max(m[0], c.transparencyCorrection ? 0.0f : 1.0f), 1.0f);
        // Colour correction uses map channel 0 as the strength k; at under 0.001, or at 1 and
        // above, the pixel is only scaled.
        const float k = c.colorCorrection ? m[0] : 0;
        if (k < 0.001f || k >= 1) {
            return scaled(p, a);
        }
        // The map's chroma is pushed away from the key by 1 / k. With a key u of 0.05, a map u of
        // 0.1 and k = 0.5, it becomes 0.05 / 0.5 + 0.05 = 0.15, then is clamped to ±0.5.
        const float u = std::clamp((m[1] - key[1]) / k + key[1], -0.5f, 0.5f);
        const float v = std::clamp((m[2] - key[2]) / k + key[2], -0.5f, 0.5f);
        // The pixel's own luma is kept; the colour is rebuilt from straight values and
        // premultiplied by its alpha again before the fade by a.
        const Vec3 rgb = rgbOf({yuvOf(straight(p))[0], u, v});
        return scaled(Pixel{rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]}, a);
    });
}

// Colours of one luma and saturation whose hue lies just above and just below ±π, so that the
// two ends of the hue circle meet among them.
Image hueWrapPicture(int width, int height)
{
    Image picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With u fixed at −0.25, v crosses 0 between columns: for width 8, row 0 runs from
            // −0.04 to 0.03 in steps of 0.01, and each row adds 0.003.
            const float v = float(x - width / 2) * 0.01f + float(y) * 0.003f;
            const Vec3 rgb = rgbOf({0.5f, -0.25f, v});
            picture.pixels.push_back({rgb[0], rgb[1], rgb[2], 1});
        }
    }
    return picture;
}

// k = clamp(t, 0, 1) by mode; a range of 0 gives the hard edge the ramp tends to.
Image luminanceKey(const Image& in, double reference, double range, int mode)
{
    // Reference and range are on a 0 to 4096 scale: 2048 and 700 give an offset of 0.5 and a
    // length of about 0.171.
    const float offset = float(reference / 4096), len = float(range / 4096);
    const auto ratio = [len](float distance) {
        // A zero length maps any nonzero distance to ±1e30 and zero to 0, so the clamp below gives
        // the hard cut.
        return len > 0 ? distance / len : (distance == 0 ? 0.0f : std::copysign(1e30f, distance));
    };
    return eachKeyPixel(in, [&](const Pixel& p, int, int) {
        if (p[3] < 0.001f) {
            return p;
        }
        const float y = yuvOf(straight(p))[0];
        float k = 0;
        // Modes 0 and 1 keep the brighter or the darker side and ramp to zero over one length past
        // the reference. In mode 0, a luma of 0.4 against 0.5 and 0.171 gives k ≈ −0.585 + 1 =
        // 0.415. Modes 2 and 4 keep or clear near the reference, and 3 and 5 are their hard
        // versions. Any other mode leaves k at 0, clearing every visible pixel.
        switch (mode) {
        case 0:
            k = ratio(y - offset) + 1;
            break;
        case 1:
            k = ratio(offset - y) + 1;
            break;
        case 2:
            k = 1 - ratio(std::fabs(y - offset));
            break;
        case 3:
            k = 1 - ratio(std::fabs(y - offset)) >= 0 ? 1.0f : 0.0f;
            break;
        case 4:
            k = ratio(std::fabs(y - offset));
            break;
        case 5:
            k = ratio(std::fabs(y - offset)) >= 1 ? 1.0f : 0.0f;
            break;
        }
        return scaled(p, std::clamp(k, 0.0f, 1.0f));
    });
}

struct ColorKeyCase {
    Colour key;
    double luminanceRange = 400, chromaRange = 400, boundary = 1;
};

// The window sums come from a summed-area table: the same sum as adding each texel.
Image colorKey(const Image& in, const ColorKeyCase& c)
{
    if (!c.key) {
        return in;
    }
    const Vec3 key = yuvOf(*c.key);
    // Luma and chroma lengths use the same 4096 scale; u and v share the chroma length.
    const Vec3 len{float(c.luminanceRange / 4096), float(c.chromaRange / 4096), float(c.chromaRange / 4096)};
    const int w = in.width, h = in.height;
    // mask holds 1 for a kept texel and 0 for a keyed or transparent one. table is a summed-area
    // table one wider and one taller, whose zero first row and column let the recurrence below run
    // without edge cases.
    std::vector<float> mask(size_t(w * h), 0);
    std::vector<double> table(size_t((w + 1) * (h + 1)), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = in.at(x, y);
            float m = 0;
            if (p[3] >= 0.001f) {
                const Vec3 yuv = yuvOf(straight(p));
                for (size_t i = 0; i < 3; ++i) {
                    // A texel is kept once any one channel lies at least its length from the key,
                    // so a length of 0 keeps every opaque texel.
                    m = std::fabs(yuv[i] - key[i]) >= len[i] ? 1.0f : m;
                }
            }
            mask[size_t(y * w + x)] = m;
            // Each entry is the texel plus the sum above plus the sum to the left, minus their
            // overlap, so it holds the total of the rectangle from (0, 0) to (x, y).
            table[size_t((y + 1) * (w + 1) + x + 1)] = m + table[size_t(y * (w + 1) + x + 1)] +
                                                       table[size_t((y + 1) * (w + 1) + x)] -
                                                       table[size_t(y * (w + 1) + x)];
        }
    }
    const int r = int(std::lround(c.boundary));
    const auto sum = [&](int x, int y) {
        const int x0 = std::max(x - r, 0), y0 = std::max(y - r, 0);
        const int x1 = std::min(x + r + 1, w), y1 = std::min(y + r + 1, h);
        return table[size_t(y1 * (w + 1) + x1)] - table[size_t(y0 * (w + 1) + x1)] - table[size_t(y1 * (w + 1) + x0)] +
               table[size_t(y0 * (w + 1) + x0)];
    };
    return eachKeyPixel(in, [&](const Pixel& p, int x, int y) {
        const float m = mask[size_t(y * w + x)];
        if (r < 1 || m < 0.001f) {
            return scaled(p, m);
        }
        // n is the full window (2r + 1)² even at the picture's edge, where the sum covers only
        // texels inside. Alpha is 1 + r × (fraction kept − 1), floored at 0: r = 1 with 8 of 9
        // kept gives 0.889, and r = 2 with 20 of 25 gives 0.6.
        const double n = double((2 * r + 1) * (2 * r + 1));
        return scaled(p, float(std::max(0.0, 1 + r * (m * sum(x, y) / n - 1))));
    });
}

// Opaque colours far from the key with keyed texels scattered at about one in a hundred, a
// transparent corner: the eroded mask varies across the middle even at a window of 161.
Image scatteredKeyPicture(int width, int height, const Pixel& key)
{
    Image picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x < 3 && y < 3) {
                picture.pixels.push_back({0, 0, 0, 0});
            } else if ((x * 7 + y * 13) % 97 == 0 || (x > 90 && x < 96 && y > 85 && y < 89)) {
                picture.pixels.push_back(key);
            } else {
                picture.pixels.push_back({0.8f, 0.3f + float(x % 5) * 0.1f, 0.2f, 1});
            }
        }
    }
    return picture;
}

Image edges(const Image& in, double strength, double threshold, const Pixel& colour, int mode)
{
    // Gradients come from a 3 × 3 neighbourhood with edge texels repeated: gx weights the columns
    // −1, 0, 1 and gy weights the rows the same way.
    return eachKeyPixel(in, [&](const Pixel& centre, int x, int y) {
        Vec3 gx{}, gy{};
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const Pixel t = in.clamped(x + i, y + j);
                // Mode 0 uses all three YUV channels of the premultiplied texel, mode 1 its luma
                // and mode 2 its alpha; the unused channels stay 0.
                const Vec3 v = mode == 0 ? yuvOf(t) : Vec3{mode == 1 ? yuvOf(t)[0] : t[3], 0, 0};
                for (size_t k = 0; k < 3; ++k) {
                    gx[k] += float(i) * v[k];
                    gy[k] += float(j) * v[k];
                }
            }
        }
        float magnitude = 0;
        for (size_t k = 0; k < 3; ++k) {
            magnitude += std::hypot(gx[k], gy[k]);
        }
        // Threshold and strength are percentages: the magnitude less threshold / 100, times
        // strength / 100, clamped to [0, 1]. A strength of 0 paints nothing, and scaling by the
        // centre alpha keeps transparent texels clear.
        const float e = std::clamp((magnitude - float(threshold / 100)) * float(strength / 100), 0.0f, 1.0f);
        return scaled(colour, e * centre[3]);
    });
}

class KeyFiltersTest : public RegisteredFilterTest {
protected:
    Effect::EffectBase::ImagePtr run(Effect::EffectBase& effect, const Image& picture)
    {
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        return effect.filterVideo(context, upload(picture));
    }
    // Upload, then read back, so the reference sees the values as they are stored after upload.
    Image held(const Image& picture) { return read(*upload(picture)); }

    static void setColour(Effect::EffectBase& effect, const std::wstring& name, const Colour& colour)
    {
        if (colour) {
            setColor(effect, name, uint8_t(std::lround((*colour)[0] * 255)), uint8_t(std::lround((*colour)[1] * 255)),
                     uint8_t(std::lround((*colour)[2] * 255)));
        } else {
            // No colour sets the item's none flag rather than a byte value.
            item<Effect::EffectItemColor>(effect, name).none = true;
        }
    }

    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 10);
};

const Pixel keyGreen = bytes(40, 180, 60);
const Pixel grey = bytes(128, 128, 128);

TEST_F(KeyFiltersTest, ChromaKeyClearsHuesAndSaturationsNearTheKey)
{
    struct Case {
        const char* picture;
        ChromaCase c;
    };
    // The key of the hue-wrap picture: hue just below +π.
    const Vec3 wrapRgb = rgbOf({0.5f, -0.25f, 0.004f});
    const Pixel wrapKey = bytes(uint8_t(std::lround(wrapRgb[0] * 255)), uint8_t(std::lround(wrapRgb[1] * 255)),
                                uint8_t(std::lround(wrapRgb[2] * 255)));
    const Case cases[] = {
        {"key", {keyGreen}},
        {"key", {keyGreen, 16, 96, 0}},
        {"key", {keyGreen, 16, 96, 8}},
        {"key", {keyGreen, 256, 96, 1}},
        {"key", {keyGreen, 30, 0, 0}},
        {"key", {keyGreen, 16, 96, 0, true}},
        {"key", {keyGreen, 24, 120, 1, true, true}},
        {"key", {keyGreen, 16, 96, 0, false, true}},
        // A grey key has no hue, nor has a grey pixel: every hue is taken so that only the
        // saturation (against 0.001) decides.
        {"key", {grey, 256, 96, 0}},
        {"key", {grey, 256, 200, 1, true}},
        {"key", {std::nullopt}},
        {"wrap", {wrapKey, 8, 128, 0}},
        {"wrap", {wrapKey, 8, 128, 1, true}},
    };
    const auto lock = service().context->lock();
    const Image keyed = held(keyPicture(9, 8, keyGreen));
    const Image wrap = held(hueWrapPicture(8, 5));
    for (const Case& entry : cases) {
        const ChromaCase& c = entry.c;
        const Image& picture = std::string(entry.picture) == "wrap" ? wrap : keyed;
        const std::string what = std::string(entry.picture) + (c.key ? "" : " no key") + " hue " +
                                 std::to_string(c.hueRange) + " saturation " + std::to_string(c.saturationRange) +
                                 " boundary " + std::to_string(c.boundary) + (c.colorCorrection ? " colour" : "") +
                                 (c.transparencyCorrection ? " transparency" : "");
        auto effect = create(L"クロマキー");
        setNumber(*effect, L"色相範囲", c.hueRange);
        setNumber(*effect, L"彩度範囲", c.saturationRange);
        setNumber(*effect, L"境界補正", c.boundary);
        setColour(*effect, L"基準色", c.key);
        setCheck(*effect, L"色彩補正", c.colorCorrection);
        setCheck(*effect, L"透過補正", c.transparencyCorrection);
        // Without a key the map is unused, since chromaKey returns the picture first.
        const Image map =
            c.key ? halfRounded(keyMap(picture, *c.key, float(c.hueRange), float(c.saturationRange))) : picture;
        const Image got = read(*run(*effect, picture));
        expectImage(got, chromaKey(picture, map, c), 0.01f, what);
        // Row 0 gives v = −0.01 at x 3 and v = 0 at x 4, while the key's v is 0.004.
        if (&picture == &wrap && c.boundary == 0) {
            // Hues on both sides of ±π next to the key are keyed out.
            for (int x : {3, 4}) {
                EXPECT_LT(got.at(x, 0)[3], 0.01f) << what << " x " << x;
            }
        }
    }
}

TEST_F(KeyFiltersTest, LuminanceKeyClearsByLumaInSixModes)
{
    struct Case {
        double reference, range;
        int mode;
    };
    std::vector<Case> cases;
    // Each mode 0 to 6 runs with a soft and a zero range; mode 6 lies past the reference's listed
    // modes, which clears every visible pixel.
    for (int mode = 0; mode <= 6; ++mode) {
        cases.push_back({2048, 700, mode});
        cases.push_back({1500, 0, mode});
    }
    // References of −1000 and 8192 put the offset outside the luma range, at about −0.244 and at
    // 2.
    cases.push_back({-1000, 4096, 2});
    cases.push_back({8192, 300, 1});
    const auto lock = service().context->lock();
    Image picture = BlurReference::testPicture(9, 7);
    // Pixel 4 is fully transparent and pixel 11 has alpha 0.0004, under the 0.001 cut, so both
    // pass through the reference unchanged.
    picture.pixels[4] = {0, 0, 0, 0};
    picture.pixels[11] = {0.0002f, 0.0002f, 0.0002f, 0.0004f};
    picture = held(picture);
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + " reference " + std::to_string(c.reference) +
                                 " range " + std::to_string(c.range);
        auto effect = create(L"ルミナンスキー");
        setNumber(*effect, L"基準輝度", c.reference);
        setNumber(*effect, L"輝度範囲", c.range);
        setSelect(*effect, L"モード", c.mode);
        const Image got = read(*run(*effect, picture));
        expectImage(got, luminanceKey(picture, c.reference, c.range, c.mode), 0.004f, what);
        if (c.mode == 3 || c.mode == 5 || c.range == 0) {
            // Hard cuts: every visible pixel is kept whole or cleared.
            for (size_t i = 0; i < got.pixels.size(); ++i) {
                const float a = got.pixels[i][3], before = picture.pixels[i][3];
                EXPECT_TRUE(std::fabs(a) < 0.002f || std::fabs(a - before) < 0.002f) << what << " pixel " << i;
            }
        }
    }
}

TEST_F(KeyFiltersTest, ColourKeyClearsNearTheKeyAndErodesTheEdgeByTheWindowSum)
{
    struct Case {
        const char* picture;
        ColorKeyCase c;
    };
    const Case cases[] = {
        {"small", {keyGreen, 400, 400, 0}},  {"small", {keyGreen, 400, 400, 1}},  {"small", {keyGreen, 900, 600, 2}},
        {"small", {keyGreen, 0, 400, 1}},    {"small", {keyGreen, 2000, 100, 0}}, {"small", {std::nullopt}},
        {"small", {keyGreen, 0, 400, 0}},    {"large", {keyGreen, 400, 400, 80}}, {"large", {keyGreen, 400, 400, 8}},
        {"large", {keyGreen, 400, 400, 49}}, {"large", {keyGreen, 400, 400, 50}},
    };
    const auto lock = service().context->lock();
    const Image small = held(keyPicture(10, 9, keyGreen));
    const Image large = held(scatteredKeyPicture(200, 180, keyGreen));
    for (const Case& entry : cases) {
        const ColorKeyCase& c = entry.c;
        const Image& picture = std::string(entry.picture) == "large" ? large : small;
        const std::string what = std::string(entry.picture) + (c.key ? "" : " no key") + " luma " +
                                 std::to_string(c.luminanceRange) + " chroma " + std::to_string(c.chromaRange) +
                                 " boundary " + std::to_string(c.boundary);
        auto effect = create(L"カラーキー");
        setNumber(*effect, L"輝度範囲", c.luminanceRange);
        setNumber(*effect, L"色差範囲", c.chromaRange);
        setNumber(*effect, L"境界補正", c.boundary);
        setColour(*effect, L"基準色", c.key);
        const Image got = read(*run(*effect, picture));
        const Image expected = colorKey(picture, c);
        expectImage(got, expected, 0.005f, what);
        // A luma length of 0 keeps every opaque texel, so without erosion the output must equal
        // the picture.
        if (c.luminanceRange == 0 && c.boundary < 1) {
            expectImage(got, picture, 0.001f, what + ": nothing keyed");
        }
        if (c.boundary >= 8) {
            // The middle of the large picture varies: the sums are not all one side of the cut.
            float low = 1, high = 0;
            // Row 90, from x 85 to 114, lies two rows below the keyed block at y 86 to 88.
            for (int x = 85; x < 115; ++x) {
                low = std::min(low, expected.at(x, 90)[3]);
                high = std::max(high, expected.at(x, 90)[3]);
            }
            EXPECT_LT(low + 0.05f, high) << what;
        }
    }
}

TEST_F(KeyFiltersTest, EdgesOfColourLumaOrAlphaPaintTheColour)
{
    struct Case {
        bool luminance, alpha;
        double strength, threshold;
        Pixel colour;
        // 0 colour, 1 luma, 2 alpha.
        int mode;
    };
    // With both checks on, the reference uses luma edges, mode 1.
    const Case cases[] = {
        {false, false, 100, 0, {1, 1, 1, 1}, 0},       {true, false, 100, 0, {1, 1, 1, 1}, 1},
        {false, true, 100, 0, {1, 1, 1, 1}, 2},        {true, true, 100, 0, {1, 1, 1, 1}, 1},
        {true, false, 400, 20, bytes(255, 128, 0), 1}, {false, false, 250, -10, bytes(0, 200, 255), 0},
        {false, true, 60, 50, bytes(255, 0, 0), 2},    {true, false, 0, 0, {1, 1, 1, 1}, 1},
    };
    const auto lock = service().context->lock();
    Image picture = BlurReference::testPicture(9, 8);
    // The left three columns become transparent, so texels next to them see an alpha step.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 3; ++x) {
            picture.pixels[size_t(y * 9 + x)] = {0, 0, 0, 0};
        }
    }
    picture = held(picture);
    for (const Case& c : cases) {
        const std::string what = std::string(c.luminance ? "luma " : "") + (c.alpha ? "alpha " : "") + "strength " +
                                 std::to_string(c.strength) + " threshold " + std::to_string(c.threshold);
        auto effect = create(L"エッジ抽出");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"しきい値", c.threshold);
        setColor(*effect, L"色", uint8_t(std::lround(c.colour[0] * 255)), uint8_t(std::lround(c.colour[1] * 255)),
                 uint8_t(std::lround(c.colour[2] * 255)));
        setCheck(*effect, L"輝度エッジを抽出", c.luminance);
        setCheck(*effect, L"透明度エッジを抽出", c.alpha);
        const Image got = read(*run(*effect, picture));
        expectImage(got, edges(picture, c.strength, c.threshold, c.colour, c.mode), 0.005f, what);
        // Column 1 lies inside the transparent strip; its alpha must be exactly 0, not just near
        // it.
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(got.at(1, y)[3], 0.0f) << what << ": the transparent area stays transparent";
        }
    }
}

TEST_F(KeyFiltersTest, TheLumaAndAlphaEdgeChecksExcludeEachOther)
{
    struct Case {
        const char* what;
        bool luminance, alpha;
        const wchar_t* changed;
        int type;
        bool luminanceAfter, alphaAfter, handled;
    };
    // Turning one check on while both are set clears the other. Turning one off, or changing
    // another item, leaves both as they are. Only an ItemChanged event is handled.
    const Case cases[] = {
        {"alpha turned on", true, true, L"透明度エッジを抽出", Effect::ItemEvent::ItemChanged, false, true, true},
        {"luma turned on", true, true, L"輝度エッジを抽出", Effect::ItemEvent::ItemChanged, true, false, true},
        {"luma turned on alone", true, false, L"輝度エッジを抽出", Effect::ItemEvent::ItemChanged, true, false, true},
        {"alpha turned off", false, false, L"透明度エッジを抽出", Effect::ItemEvent::ItemChanged, false, false, true},
        {"another item", true, true, L"強さ", Effect::ItemEvent::ItemChanged, true, true, true},
        {"not an item change", true, true, L"透明度エッジを抽出", Effect::ItemEvent::FileGiven, true, true, false},
    };
    for (const Case& c : cases) {
        auto effect = create(L"エッジ抽出");
        setCheck(*effect, L"輝度エッジを抽出", c.luminance);
        setCheck(*effect, L"透明度エッジを抽出", c.alpha);
        Effect::EffectItem* changed = &item<Effect::EffectItem>(*effect, c.changed);
        const Effect::ItemEvent event{c.type, nullptr, object.get(), effect, changed};
        EXPECT_EQ(effect->procItemEvent(event), c.handled) << c.what;
        EXPECT_EQ(item<Effect::EffectItemCheck>(*effect, L"輝度エッジを抽出").value, c.luminanceAfter) << c.what;
        EXPECT_EQ(item<Effect::EffectItemCheck>(*effect, L"透明度エッジを抽出").value, c.alphaAfter) << c.what;
    }
    EXPECT_TRUE(item<Effect::EffectItemCheck>(*create(L"エッジ抽出"), L"輝度エッジを抽出").notifyChange);
    EXPECT_TRUE(item<Effect::EffectItemCheck>(*create(L"エッジ抽出"), L"透明度エッジを抽出").notifyChange);
}

} // namespace
