/*
 * Tests the colour filters 色調補正, グラデーション, 単色化 and 特定色域変換, and the way colour items resolve
 * extended colours. Each filter test takes the GPU context lock and builds a picture. It passes
 * the picture through held() so that the CPU references below start from the same half-float
 * texels. For each case it creates the effect, sets its items, runs filterVideo and compares the
 * read-back image with a reference within a tolerance. The extended-colour tests instead build
 * effect chains on a fresh object and read a colour item through a RenderContext whose
 * extendedColor flag the case chooses.
 */
#include "edit/Object.h"
#include "effect/ColorReference.h"
#include "effect/FilterTestSupport.h"
#include "effect/movement/MovementBase.h"
#include "render/context/RenderContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using BlurReference::expectImage;
using namespace ColorReference;

namespace {

using Colour = std::optional<Pixel>;

// Each pixel of the copy is replaced by f of the original pixel at (x, y). Reads go to `in`, never
// to the image being written, so the visiting order cannot change the result. Width, height and
// everything else of `in` carry over.
template <typename F> Image eachPixel(const Image& in, F f)
{
    Image out = in;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            Pixel& p = out.pixels[size_t(y * in.width + x)];
            p = f(in.at(x, y), x, y);
        }
    }
    return out;
}

// Translucent colours with saturated ones among them, a transparent texel and one just under
// the alpha that counts as transparent.
Image colourPicture(int width, int height)
{
    // Indices up to 10 are overwritten, so the picture needs at least 11 pixels. Pixel 3 has alpha
    // 0.0005, below the 0.001 cut the references use. Pixels 6 and 9 are premultiplied, with
    // straight colours of full green and full blue.
    Image picture = BlurReference::testPicture(width, height);
    picture.pixels[0] = {0, 0, 0, 0};
    picture.pixels[3] = {0.0003f, 0.0001f, 0, 0.0005f};
    picture.pixels[5] = {1, 0, 0, 1};
    picture.pixels[6] = {0, 0.5f, 0, 0.5f};
    picture.pixels[9] = {0, 0, 0.8f, 0.8f};
    picture.pixels[10] = {1, 1, 1, 1};
    return picture;
}

// The defaults are the neutral settings: 100 percent everywhere and zero hue.
struct AdjustCase {
    double brightness = 100, contrast = 100, hue = 0, luminance = 100, chroma = 100;
    bool saturate = true;
    // What the settings are known to give, where they are.
    std::function<Pixel(const Pixel&)> known;
};

// Reference for 色調補正 on a premultiplied pixel. Contrast k scales the straight channel, and
// brightness becomes an offset of (brightness/100 − 1.5)·k + 0.5. With the defaults that is (1 −
// 1.5)·1 + 0.5 = 0, so nothing changes. With brightness 200 it is 1, which the plusOne case
// checks. With brightness 140 and contrast 60 the offset is (1.4 − 1.5)·0.6 + 0.5 = 0.44.
Pixel adjust(const Pixel& p, const AdjustCase& c)
{
    // Near-transparent pixels are left alone, which also keeps straight() from dividing by a tiny
    // or zero alpha.
    if (p[3] < 0.001f) {
        return p;
    }
    const float k = float(c.contrast * 0.01);
    const float brightness = float(c.brightness * 0.01 - 1.5) * k + 0.5f;
    const float hue = float(c.hue * 0.017453292);
    Pixel s = straight(p);
    const Vec3 yuv = yuvOf(s);
    // Rotates the (U, V) chroma vector by the hue angle and scales it by chroma percent. Hue 360
    // brings it back to where it was, as the "unchanged" case expects.
    const float u = (yuv[1] * std::cos(hue) - yuv[2] * std::sin(hue)) * float(c.chroma * 0.01);
    const float v = (yuv[1] * std::sin(hue) + yuv[2] * std::cos(hue)) * float(c.chroma * 0.01);
    // Luminance scales Y. Luminance 0 together with chroma 0 gives (0, 0, 0), so the straight
    // colour is black, as the "black" case expects.
    const Vec3 rgb = rgbOf({yuv[0] * float(c.luminance * 0.01), u, v});
    Pixel out{0, 0, 0, p[3]};
    for (size_t i = 0; i < 3; ++i) {
        const float channel = rgb[i] * k + brightness;
        // With saturate set, the straight channel is clamped to [0, 1] before being multiplied
        // back by alpha. Without it, values above 1 stay, as in plusOne.
        out[i] = (c.saturate ? std::clamp(channel, 0.0f, 1.0f) : channel) * p[3];
    }
    return out;
}

// The blend-mode formulas of the compositing shader for the modes of "合成モード" 1..12: c over d.
Pixel composite(const Pixel& c, const Pixel& d, int mode, float opacity)
{
    // s is c's own channel, and e is d's channel scaled by c's alpha, so every formula stays on
    // c's alpha scale. Mode 0 and any number without a case copy c's channel.
    Pixel k{};
    for (size_t i = 0; i < 3; ++i) {
        const float s = c[i], e = d[i] * c[3];
        switch (mode) {
        case 1:
            k[i] = e + s;
            break;
        case 2:
            k[i] = e - s;
            break;
        case 3:
            k[i] = d[i] * s;
            break;
        case 4:
            // c's alpha stands in for 1 here: d·(ca − s) + s.
            k[i] = d[i] * (c[3] - s) + s;
            break;
        case 5:
            // Below half d doubles the product; otherwise it takes twice the mode-4 term minus c's
            // alpha.
            k[i] = d[i] < 0.5f ? 2 * d[i] * s : 2 * (d[i] * (c[3] - s) + s) - c[3];
            break;
        case 6:
            k[i] = std::max(s, e);
            break;
        case 7:
            k[i] = std::min(s, e);
            break;
        case 10:
            // Modes 10 and 11 clamp their sum to [0, c's alpha]; mode 11 counts s twice.
            k[i] = std::min(c[3], std::max(0.0f, e + s - c[3]));
            break;
        case 11:
            k[i] = std::min(c[3], std::max(0.0f, e + 2 * s - c[3]));
            break;
        case 12:
            k[i] = std::fabs(e - s);
            break;
        default:
            k[i] = s;
        }
    }
    // Modes 8 and 9 replace the per-channel values written above. Mode 8 keeps c's Y and takes U
    // and V from d scaled by c's alpha; mode 9 does the opposite.
    if (mode == 8 || mode == 9) {
        const Vec3 own = yuvOf(c), under = yuvOf(d[0] * c[3], d[1] * c[3], d[2] * c[3]);
        const Vec3 rgb = rgbOf(mode == 8 ? Vec3{own[0], under[1], under[2]} : Vec3{under[0], own[1], own[2]});
        k = {rgb[0], rgb[1], rgb[2], 0};
    }
    // The result always carries c's alpha, and opacity (strength/100) then scales all four
    // channels.
    k[3] = c[3];
    for (float& channel : k) {
        channel *= opacity;
    }
    return k;
}

// The start colour defaults to opaque white and the end colour to none. Either missing colour
// becomes transparent black in the reference.
struct GradientCase {
    double strength = 100, centreX = 0, centreY = 0, angle = 0, width = 4;
    int mode = 0, shape = 0;
    Colour start = Pixel{1, 1, 1, 1};
    Colour end;
};

Image gradation(const Image& in, const GradientCase& c)
{
    const Pixel col0 = c.start.value_or(Pixel{0, 0, 0, 0}), col1 = c.end.value_or(Pixel{0, 0, 0, 0});
    // Only the linear shape gets one extra pixel of ramp: width 4 gives range 5 for shape 0 but 4
    // for the others.
    const float range = float(c.width) + (c.shape == 0 ? 1 : 0);
    // The direction is (sin a, −cos a), so angle 0 points towards smaller y.
    const float a = float(c.angle * pi / 180);
    const float dx = std::sin(a), dy = -std::cos(a);
    // With range 0 (width 0 on shapes 1 to 3), the ramp becomes a step: 1 for positive distances
    // and 0 otherwise, so there is no division by zero.
    const auto ramp = [range](float distance) {
        return range > 0 ? std::clamp(distance / range, 0.0f, 1.0f) : (distance > 0 ? 1.0f : 0.0f);
    };
    // Smoothstep, 3s² − 2s³, which maps 0 to 0 and 1 to 1.
    const auto smooth = [](float s) { return s * s * (3 - 2 * s); };
    const float level = float(c.strength / 100);
    return eachPixel(in, [&](const Pixel& d, int x, int y) {
        // These are pixel-centre coordinates relative to the picture centre moved by centreX and
        // centreY. "along" is the projection on the direction and "across" is the perpendicular.
        const float qx = float(x) + 0.5f - (float(in.width) / 2 + float(c.centreX));
        const float qy = float(y) + 0.5f - (float(in.height) / 2 + float(c.centreY));
        const float along = qx * dx + qy * dy, across = -qx * dy + qy * dx;
        float t = 0;
        switch (c.shape) {
        case 0:
            // Where along ≥ range/2 the start colour is drawn (t = 0), and where along ≤ −range/2
            // the end colour is drawn (t = 1).
            t = 1 - smooth(ramp(along + range / 2));
            break;
        case 1:
            // Circle: the start colour at the centre runs to the end colour at radius range.
            t = smooth(ramp(std::hypot(qx, qy)));
            break;
        case 2:
            // Diamond over the L1 distance: the start colour at the centre, and the end colour
            // once |along| + |across| reaches range.
            t = 1 - smooth(ramp(range - (std::fabs(along) + std::fabs(across))));
            break;
        case 3:
            // A band across the direction, with the start colour on the centre line.
            t = 1 - smooth(ramp(range - std::fabs(along)));
            break;
        }
        Pixel g{};
        for (size_t i = 0; i < 4; ++i) {
            g[i] = col0[i] + t * (col1[i] - col0[i]);
        }
        Pixel src = g;
        // Mode 0 only scales the gradient by strength. The other modes leave pixels unchanged
        // where the gradient is nearly transparent, and composite it over the pixel elsewhere.
        if (c.mode == 0) {
            for (float& channel : src) {
                channel *= level;
            }
        } else if (g[3] < 0.001f) {
            return d;
        } else {
            src = composite(g, d, c.mode, level);
        }
        // Atop: the target's alpha stays.
        return Pixel{src[0] * d[3] + d[0] * (1 - src[3]), src[1] * d[3] + d[1] * (1 - src[3]),
                     src[2] * d[3] + d[2] * (1 - src[3]), d[3]};
    });
}

// Reference for 単色化: Y, U and V each move a strength fraction of the way towards the colour's
// values. Strength 40 moves them 40 percent. keepLuminance sets Y's weight to 0.
Image monochrome(const Image& in, double strength, const Pixel& colour, bool keepLuminance)
{
    const float d = float(strength / 100);
    const Vec3 level{keepLuminance ? 0 : d, d, d}, key = yuvOf(colour);
    return eachPixel(in, [&](const Pixel& p, int, int) {
        Vec3 yuv = yuvOf(p);
        for (size_t i = 0; i < 3; ++i) {
            // YUV of a premultiplied pixel is linear in its channels, so the target is the key
            // scaled by the pixel's alpha. A transparent pixel therefore stays at zero.
            yuv[i] += level[i] * (key[i] * p[3] - yuv[i]);
        }
        const Vec3 rgb = rgbOf(yuv);
        return Pixel{rgb[0], rgb[1], rgb[2], p[3]};
    });
}

// These defaults match the effect's items as the cases assume: hue range 16, saturation range 96,
// boundary 1, correction off.
struct ChangeCase {
    Colour before, after;
    double hueRange = 16, saturationRange = 96, boundary = 1;
    bool correction = false;
};

// map: the key map of the picture for c.before.
Image colorChange(const Image& in, const Image& map, const ChangeCase& c)
{
    // Without both colours the picture passes through, as the last two cases expect.
    if (!c.before || !c.after) {
        return in;
    }
    // Boundary 0 uses the map's key factor directly; a boundary of 1 or more erodes it over a
    // square of that radius.
    const int r = int(std::lround(c.boundary));
    const Vec3 to = yuvOf(*c.after), from = yuvOf(*c.before);
    return eachPixel(in, [&](const Pixel& p, int x, int y) {
        if (p[3] < 0.001f) {
            return Pixel{0, 0, 0, 0};
        }
        const Pixel m = map.at(x, y);
        const float luma = yuvOf(straight(p))[0];
        // The correction measure, from the map's first channel, is used only when correction is
        // on.
        const float k = m[0] * (c.correction ? 1.0f : 0.0f);
        float u = m[1], v = m[2];
        // Moves the pixel's chroma away from the before colour by 1/k and clamps it to ±0.5. With
        // k 0.5 and an offset of 0.05 in U, u becomes from[1] + 0.1.
        if (k > 0 && k < 1) {
            u = std::clamp((m[1] - from[1]) / k + from[1], -0.5f, 0.5f);
            v = std::clamp((m[2] - from[2]) / k + from[2], -0.5f, 0.5f);
        }
        // A key factor w of 0 means the pixel fully matches the before colour, and 1 means it does
        // not match at all.
        const float w = r < 1 ? m[3] : eroded(map, x, y, r);
        // Scales luma by the after/before ratio, with the denominator at least the pixel's own
        // luma and 0.001, so y1 never exceeds the after colour's Y. Luma 0.3 with before 0.6 and
        // after 0.4 gives 0.2; luma 0.8 gives 0.4.
        const float y1 = luma * to[0] / std::max(luma, std::max(from[0], 0.001f));
        // Blends from the converted colour (w = 0) back to the pixel's own luma and chroma (w =
        // 1).
        const Vec3 rgb = rgbOf({y1 + w * (luma - y1), to[1] + w * (u - to[1]), to[2] + w * (v - to[2])});
        return Pixel{rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]};
    });
}

// A movement that hands back one value whatever the key values say.
class FixedValue : public Effect::MovementBase {
public:
    explicit FixedValue(double value) : MovementBase(L"固定値", {}), value(value) {}
    double getValue(const Effect::EffectItemNumber&, const Render::ObjectSection&,
                    const Render::RenderContext&) const override
    {
        // The key values, section and context are ignored, so NaN or huge values reach the colour
        // item as they are.
        return value;
    }

private:
    double value;
};

class ColorFiltersTest : public RegisteredFilterTest {
protected:
    // Each run uses a context at frame 0 for the fixture's object and uploads the picture afresh.
    Effect::EffectBase::ImagePtr run(Effect::EffectBase& effect, const Image& picture)
    {
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        return effect.filterVideo(context, upload(picture));
    }
    // The picture as the GPU holds it (half floats), so that references start from the same texels.
    Image held(const Image& picture) { return read(*upload(picture)); }

    static void setColour(Effect::EffectBase& effect, const std::wstring& name, const Colour& colour)
    {
        if (colour) {
            // Only RGB is sent, rounded to bytes; the colour's alpha is not used. A missing colour
            // marks the item as none instead.
            setColor(effect, name, uint8_t(std::lround((*colour)[0] * 255)), uint8_t(std::lround((*colour)[1] * 255)),
                     uint8_t(std::lround((*colour)[2] * 255)));
        } else {
            item<Effect::EffectItemColor>(effect, name).none = true;
        }
    }

    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 10);
};

// All three colours are whole bytes, so they pass through setColour without rounding.
const Pixel colourRed{1, 0, 0, 1};
const Pixel green = bytes(40, 180, 60);
const Pixel colourBlue = bytes(30, 60, 200);

TEST_F(ColorFiltersTest, ColourAdjustmentTurnsHueAndScalesLumaChromaContrastAndBrightness)
{
    // The known cases check closed forms that do not depend on adjust(). The other cases compare
    // with adjust().
    const auto unchanged = [](const Pixel& p) { return p; };
    const auto black = [](const Pixel& p) { return p[3] < 0.001f ? p : Pixel{0, 0, 0, p[3]}; };
    const auto plusOne = [](const Pixel& p) {
        return p[3] < 0.001f ? p : Pixel{p[0] + p[3], p[1] + p[3], p[2] + p[3], p[3]};
    };
    const AdjustCase cases[] = {
        {.known = unchanged},
        {.hue = 360, .known = unchanged},
        {.luminance = 0, .chroma = 0, .known = black},
        {.brightness = 200, .saturate = false, .known = plusOne},
        {.hue = 180},
        {.hue = -75, .chroma = 150},
        {.luminance = 0},
        {.chroma = 0},
        {.brightness = 140, .contrast = 60},
        {.brightness = 30, .contrast = 180, .hue = 40, .luminance = 120, .chroma = 80, .saturate = false},
        {.brightness = 200},
    };
    // The GPU context stays locked for the whole test, and every case filters the same held
    // picture.
    const auto lock = service().context->lock();
    const Image picture = held(colourPicture(8, 6));
    for (const AdjustCase& c : cases) {
        const std::string what = "brightness " + std::to_string(c.brightness) + " contrast " +
                                 std::to_string(c.contrast) + " hue " + std::to_string(c.hue) + " luminance " +
                                 std::to_string(c.luminance) + " chroma " + std::to_string(c.chroma) +
                                 (c.saturate ? " saturated" : "");
        auto effect = create(L"色調補正");
        setNumber(*effect, L"明るさ", c.brightness);
        setNumber(*effect, L"コントラスト", c.contrast);
        setNumber(*effect, L"色相", c.hue);
        setNumber(*effect, L"輝度", c.luminance);
        setNumber(*effect, L"彩度", c.chroma);
        setCheck(*effect, L"飽和する", c.saturate);
        const Image expected = c.known ? eachPixel(picture, [&](const Pixel& p, int, int) { return c.known(p); })
                                       : eachPixel(picture, [&](const Pixel& p, int, int) { return adjust(p, c); });
        expectImage(read(*run(*effect, picture)), expected, 0.004f, what);
    }
}

TEST_F(ColorFiltersTest, GradientsOfEveryShapeBlendAtopThePicture)
{
    const Pixel orange{1, 0.5f, 0, 1};
    // The cases cover every shape, both missing colours, width 0 (the step ramp) and strength 0.
    const GradientCase cases[] = {
        {},
        {.strength = 60, .angle = 30, .mode = 0, .shape = 0, .end = orange},
        {.centreX = 1.5, .centreY = -1, .width = 3, .mode = 0, .shape = 1, .start = colourBlue, .end = orange},
        {.strength = 80, .angle = 20, .width = 2, .mode = 1, .shape = 2, .end = green},
        {.centreX = -2, .angle = 90, .width = 2, .mode = 3, .shape = 3, .start = orange, .end = colourBlue},
        {.strength = 50, .width = 5, .mode = 5, .shape = 1, .start = green, .end = orange},
        {.angle = -45, .mode = 12, .shape = 0, .start = orange, .end = std::nullopt},
        {.strength = 70, .mode = 8, .shape = 2, .start = colourBlue, .end = orange},
        {.mode = 9, .shape = 3, .start = colourRed, .end = green},
        {.width = 0, .mode = 0, .shape = 1, .start = orange, .end = colourBlue},
        {.angle = 10, .width = 0, .mode = 2, .shape = 2, .start = green, .end = orange},
        {.width = 0, .mode = 4, .shape = 3, .start = colourBlue, .end = std::nullopt},
        {.mode = 0, .shape = 1, .start = std::nullopt, .end = std::nullopt},
        {.mode = 6, .shape = 0, .start = std::nullopt, .end = std::nullopt},
        {.strength = 0, .mode = 7, .shape = 0, .start = orange, .end = colourBlue},
    };
    const auto lock = service().context->lock();
    const Image picture = held(colourPicture(9, 7));
    for (const GradientCase& c : cases) {
        const std::string what = "shape " + std::to_string(c.shape) + " mode " + std::to_string(c.mode) + " strength " +
                                 std::to_string(c.strength) + " width " + std::to_string(c.width) + " angle " +
                                 std::to_string(c.angle) + (c.start ? "" : " no start") + (c.end ? "" : " no end");
        auto effect = create(L"グラデーション");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"中心X", c.centreX);
        setNumber(*effect, L"中心Y", c.centreY);
        setNumber(*effect, L"角度", c.angle);
        setNumber(*effect, L"幅", c.width);
        setSelect(*effect, L"合成モード", c.mode);
        setSelect(*effect, L"形状", c.shape);
        setColour(*effect, L"開始色", c.start);
        setColour(*effect, L"終了色", c.end);
        const Image got = read(*run(*effect, picture));
        // Every channel must be finite before comparing, which matters most for the width-0 cases.
        for (const Pixel& p : got.pixels) {
            for (float channel : p) {
                ASSERT_TRUE(std::isfinite(channel)) << what;
            }
        }
        expectImage(got, gradation(picture, c), 0.006f, what);
    }
}

TEST_F(ColorFiltersTest, MonochromeMovesColoursTowardsOneKeepingLumaWhenAsked)
{
    struct Case {
        double strength;
        Pixel colour;
        bool keepLuminance;
    };
    // The last case has strength 0, which should leave the picture as it is.
    const Case cases[] = {{100, bytes(255, 255, 255), true},
                          {100, bytes(255, 255, 255), false},
                          {100, bytes(200, 120, 40), true},
                          {100, bytes(200, 120, 40), false},
                          {40, green, true},
                          {40, green, false},
                          {0, colourRed, false}};
    const auto lock = service().context->lock();
    const Image picture = held(colourPicture(8, 6));
    for (const Case& c : cases) {
        const std::string what = "strength " + std::to_string(c.strength) + " colour " + std::to_string(c.colour[0]) +
                                 (c.keepLuminance ? " keeping luma" : "");
        auto effect = create(L"単色化");
        setNumber(*effect, L"強さ", c.strength);
        setColour(*effect, L"色", c.colour);
        setCheck(*effect, L"輝度を保持する", c.keepLuminance);
        const Image got = read(*run(*effect, picture));
        expectImage(got, monochrome(picture, c.strength, c.colour, c.keepLuminance), 0.004f, what);
        // Besides matching the reference, keepLuminance must leave each pixel's Y where it was.
        if (c.keepLuminance) {
            for (size_t i = 0; i < got.pixels.size(); ++i) {
                EXPECT_NEAR(yuvOf(got.pixels[i])[0], yuvOf(picture.pixels[i])[0], 0.004f) << what << " pixel " << i;
            }
        }
    }
}

TEST_F(ColorFiltersTest, ColourChangeGivesPixelsNearOneColourAnother)
{
    const Pixel grey = bytes(128, 128, 128);
    const ChangeCase cases[] = {
        {green, colourBlue},
        {green, colourBlue, 16, 96, 0},
        {green, colourBlue, 16, 96, 2},
        {green, colourRed, 40, 128, 0, true},
        {green, colourRed, 40, 128, 2, true},
        {grey, bytes(230, 120, 20)},
        {green, bytes(250, 250, 250), 256, 256, 1},
        {green, colourBlue, 0, 0, 0},
        {std::nullopt, colourBlue},
        {green, std::nullopt},
    };
    const auto lock = service().context->lock();
    // The picture is built around green, so the first cases find pixels near the before colour.
    const Image picture = held(keyPicture(9, 8, green));
    for (const ChangeCase& c : cases) {
        const std::string what = std::string(c.before ? "" : "no before ") + (c.after ? "" : "no after ") + "hue " +
                                 std::to_string(c.hueRange) + " saturation " + std::to_string(c.saturationRange) +
                                 " boundary " + std::to_string(c.boundary) + (c.correction ? " corrected" : "");
        auto effect = create(L"特定色域変換");
        setNumber(*effect, L"色相範囲", c.hueRange);
        setNumber(*effect, L"彩度範囲", c.saturationRange);
        setNumber(*effect, L"境界補正", c.boundary);
        setColour(*effect, L"変換前の色", c.before);
        setColour(*effect, L"変換後の色", c.after);
        setCheck(*effect, L"色彩補正", c.correction);
        // The key map is rounded to half floats because the effect holds its map that way. Without
        // a before colour the map is never read, so the picture stands in.
        const Image map =
            c.before ? halfRounded(keyMap(picture, *c.before, float(c.hueRange), float(c.saturationRange))) : picture;
        expectImage(read(*run(*effect, picture)), colorChange(picture, map, c), 0.01f, what);
    }
}

// 拡張色設定 entries get these colours in the order they stand in the chain.
constexpr std::array<std::array<uint8_t, 3>, 3> settingColours{{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
// Every colour item in a chain gets this colour, so a result equal to it shows that no extended
// colour replaced it.
constexpr std::array<uint8_t, 3> ownColour{1, 2, 3};

TEST_F(ColorFiltersTest, ColourItemsTakeTheExtendedColourBehindTheirEffect)
{
    // chain holds the effect names in order; effect is the index of the effect asked; item is its
    // colour item; expected is the colour it must give.
    struct Case {
        const char* what;
        std::vector<const wchar_t*> chain;
        size_t effect;
        const wchar_t* item;
        std::array<uint8_t, 3> expected;
        bool extended = true;
    };
    const wchar_t* figure = L"図形";
    const wchar_t* output = L"標準描画";
    const wchar_t* setting = L"拡張色設定";
    const wchar_t* gradient = L"グラデーション";
    const wchar_t* mono = L"単色化";
    // As the cases require, consecutive colour items take consecutive settings behind their
    // effect. Another filter in between ends the run, an input skips its output, and with
    // extendedColor off each item keeps its own colour.
    const Case cases[] = {
        {"first of two items", {figure, output, gradient, setting}, 2, L"開始色", settingColours[0]},
        {"second of two items, one setting", {figure, output, gradient, setting}, 2, L"終了色", ownColour},
        {"second of two items, two settings",
         {figure, output, gradient, setting, setting},
         2,
         L"終了色",
         settingColours[1]},
        {"behind a filter", {figure, output, gradient, mono, setting}, 3, L"色", settingColours[0]},
        {"another filter ends the run", {figure, output, gradient, mono, setting}, 2, L"開始色", ownColour},
        {"behind an input, after its output", {figure, output, setting}, 0, L"色", settingColours[0]},
        {"an input skips the place of its output", {figure, setting, setting}, 0, L"色", settingColours[1]},
        {"nothing behind", {figure, output, mono}, 2, L"色", ownColour},
        {"the last effect", {figure, output, setting, mono}, 3, L"色", ownColour},
        {"no extended colour in the chain", {figure, output, mono, setting}, 2, L"色", ownColour, false},
    };
    for (const Case& c : cases) {
        auto chainObject = EffectTest::makeObject(0, 10);
        // Counts settings in chain order so that the nth 拡張色設定 gets settingColours[n].
        size_t settings = 0;
        for (const wchar_t* name : c.chain) {
            auto effect = create(name);
            if (std::wstring_view(name) == setting) {
                const auto& colour = settingColours[settings++];
                setNumber(*effect, L"R", colour[0]);
                setNumber(*effect, L"G", colour[1]);
                setNumber(*effect, L"B", colour[2]);
            }
            // Every colour item of every effect in the chain gets ownColour.
            for (Effect::EffectItem* candidate : effect->items) {
                if (auto* colour = dynamic_cast<Effect::EffectItemColor*>(candidate)) {
                    setColor(*effect, colour->name, ownColour[0], ownColour[1], ownColour[2]);
                }
            }
            chainObject->effects.push_back(effect);
        }
        Render::RenderContext context = EffectTest::makeContext(chainObject, 3);
        // The case decides whether extended colours are looked up at all.
        context.extendedColor = c.extended;
        const Media::RGBF got =
            item<Effect::EffectItemColor>(*chainObject->effects[c.effect], c.item).getColor(context);
        EXPECT_EQ(got.toRGB8().r, c.expected[0]) << c.what;
        EXPECT_EQ(got.toRGB8().g, c.expected[1]) << c.what;
        EXPECT_EQ(got.toRGB8().b, c.expected[2]) << c.what;
    }
}

TEST_F(ColorFiltersTest, ExtendedColoursMovingOutOfRangeAreClamped)
{
    struct Case {
        double value;
        uint8_t expected;
    };
    // Out-of-range values clamp to 0 or 255, and NaN gives 0. Half values round up, as 127.5 gives
    // 128 and 0.5 gives 1.
    const Case cases[] = {{300, 255},   {-20, 0}, {127.5, 128},
                          {127.4, 127}, {0.5, 1}, {std::numeric_limits<double>::quiet_NaN(), 0},
                          {1e300, 255}};
    for (const Case& c : cases) {
        auto chainObject = EffectTest::makeObject(0, 10);
        auto mono = create(L"単色化");
        auto setting = create(L"拡張色設定");
        // The movement lives only for this iteration, and the G item keeps a pointer to it, so it
        // must outlive getColor below.
        const FixedValue movement(c.value);
        for (const wchar_t* channel : {L"R", L"G", L"B"}) {
            setNumber(*setting, channel, 0);
        }
        item<Effect::EffectItemNumber>(*setting, L"G").movement = &movement;
        // This order puts mono's colour item directly in front of the setting.
        chainObject->effects = {create(L"図形"), create(L"標準描画"), mono, setting};
        Render::RenderContext context = EffectTest::makeContext(chainObject, 0);
        context.extendedColor = true;
        const Media::RGB8 got = item<Effect::EffectItemColor>(*mono, L"色").getColor(context).toRGB8();
        EXPECT_EQ(got.g, c.expected) << c.value;
        // R stays at its set 0 while only G moves.
        EXPECT_EQ(got.r, 0) << c.value;
    }
}

TEST_F(ColorFiltersTest, AFilterDrawsWithTheExtendedColourBehindIt)
{
    auto chainObject = EffectTest::makeObject(0, 10);
    auto mono = create(L"単色化");
    setCheck(*mono, L"輝度を保持する", false);
    auto setting = create(L"拡張色設定");
    setNumber(*setting, L"R", 200);
    setNumber(*setting, L"G", 120);
    setNumber(*setting, L"B", 40);
    chainObject->effects = {create(L"図形"), create(L"標準描画"), mono, setting};
    Render::RenderContext context = EffectTest::makeContext(chainObject, 0);
    context.extendedColor = true;
    const auto lock = service().context->lock();
    const Image picture = held(colourPicture(6, 5));
    // The filter runs with the chain's context, so its colour should come from the setting behind
    // it. The result is expected to match a full-strength monochrome with that colour.
    const Image got = read(*mono->filterVideo(context, upload(picture)));
    expectImage(got, monochrome(picture, 100, bytes(200, 120, 40), false), 0.004f, "through the chain");
}

} // namespace
