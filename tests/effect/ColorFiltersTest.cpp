#include "edit/Object.h"
#include "effect/ColorReference.h"
#include "effect/FilterTestSupport.h"
#include "effect/MovementBase.h"
#include "render/RenderContext.h"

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
    Image picture = BlurReference::testPicture(width, height);
    picture.pixels[0] = {0, 0, 0, 0};
    picture.pixels[3] = {0.0003f, 0.0001f, 0, 0.0005f};
    picture.pixels[5] = {1, 0, 0, 1};
    picture.pixels[6] = {0, 0.5f, 0, 0.5f};
    picture.pixels[9] = {0, 0, 0.8f, 0.8f};
    picture.pixels[10] = {1, 1, 1, 1};
    return picture;
}

struct AdjustCase {
    double brightness = 100, contrast = 100, hue = 0, luminance = 100, chroma = 100;
    bool saturate = true;
    // What the settings are known to give, where they are.
    std::function<Pixel(const Pixel&)> known;
};

Pixel adjust(const Pixel& p, const AdjustCase& c)
{
    if (p[3] < 0.001f) {
        return p;
    }
    const float k = float(c.contrast * 0.01);
    const float brightness = float(c.brightness * 0.01 - 1.5) * k + 0.5f;
    const float hue = float(c.hue * 0.017453292);
    Pixel s = straight(p);
    const Vec3 yuv = yuvOf(s);
    const float u = (yuv[1] * std::cos(hue) - yuv[2] * std::sin(hue)) * float(c.chroma * 0.01);
    const float v = (yuv[1] * std::sin(hue) + yuv[2] * std::cos(hue)) * float(c.chroma * 0.01);
    const Vec3 rgb = rgbOf({yuv[0] * float(c.luminance * 0.01), u, v});
    Pixel out{0, 0, 0, p[3]};
    for (size_t i = 0; i < 3; ++i) {
        const float channel = rgb[i] * k + brightness;
        out[i] = (c.saturate ? std::clamp(channel, 0.0f, 1.0f) : channel) * p[3];
    }
    return out;
}

Image monochrome(const Image& in, double strength, const Pixel& colour, bool keepLuminance)
{
    const float d = float(strength / 100);
    const Vec3 level{keepLuminance ? 0 : d, d, d}, key = yuvOf(colour);
    return eachPixel(in, [&](const Pixel& p, int, int) {
        Vec3 yuv = yuvOf(p);
        for (size_t i = 0; i < 3; ++i) {
            yuv[i] += level[i] * (key[i] * p[3] - yuv[i]);
        }
        const Vec3 rgb = rgbOf(yuv);
        return Pixel{rgb[0], rgb[1], rgb[2], p[3]};
    });
}

class ColorFiltersTest : public RegisteredFilterTest {
protected:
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
            setColor(effect, name, uint8_t(std::lround((*colour)[0] * 255)), uint8_t(std::lround((*colour)[1] * 255)),
                     uint8_t(std::lround((*colour)[2] * 255)));
        } else {
            item<Effect::EffectItemColor>(effect, name).none = true;
        }
    }

    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 10);
};

const Pixel red{1, 0, 0, 1};
const Pixel green = bytes(40, 180, 60);
const Pixel blue = bytes(30, 60, 200);

TEST_F(ColorFiltersTest, ColourAdjustmentTurnsHueAndScalesLumaChromaContrastAndBrightness)
{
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

TEST_F(ColorFiltersTest, MonochromeMovesColoursTowardsOneKeepingLumaWhenAsked)
{
    struct Case {
        double strength;
        Pixel colour;
        bool keepLuminance;
    };
    const Case cases[] = {{100, bytes(255, 255, 255), true},
                          {100, bytes(255, 255, 255), false},
                          {100, bytes(200, 120, 40), true},
                          {100, bytes(200, 120, 40), false},
                          {40, green, true},
                          {40, green, false},
                          {0, red, false}};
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
        if (c.keepLuminance) {
            for (size_t i = 0; i < got.pixels.size(); ++i) {
                EXPECT_NEAR(yuvOf(got.pixels[i])[0], yuvOf(picture.pixels[i])[0], 0.004f) << what << " pixel " << i;
            }
        }
    }
}

} // namespace
