/*
 * Checks five light filters (グロー, 拡散光, 閃光, 発光 and ライト) against CPU models that work on
 * premultiplied float pixel images. Each model builds the expected picture from the same few
 * steps: transparent canvases, a luma bright pass, optional recolouring, blurs, streaks and the
 * draw compositor. Each test sets the effect's items, runs it through the fixture's run, reads the
 * result back and compares it with the model within a tolerance. Every test holds the service
 * context lock for its whole loop. run also records the view centre the effect leaves in the
 * context, which the flash test compares.
 */
#include "effect/FilterTestSupport.h"
#include "render/context/RenderContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

using Colour = std::optional<Pixel>;

Image transparent(int width, int height)
{
    // Every pixel is zero in all four channels; the count is multiplied as size_t so a large width
    // times height cannot overflow int.
    return {width, height, std::vector<Pixel>(size_t(width) * size_t(height), Pixel{0, 0, 0, 0})};
}

// k = max(luma - threshold, 0) · ratio; colour min(rgb · k, limit), alpha min(k, 1).
Image brightPass(const Image& in, float threshold, float ratio, float limit)
{
    Image out = in;
    for (Pixel& p : out.pixels) {
        // The luma uses the 0.299/0.587/0.114 weights. For example, a white pixel with threshold
        // 0.4 and ratio 1.6 gives k = (1 − 0.4) · 1.6 = 0.96, so the output is 0.96 in every
        // channel.
        const float k = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - threshold, 0.0f) * ratio;
        p = {std::min(p[0] * k, limit), std::min(p[1] * k, limit), std::min(p[2] * k, limit), std::min(k, 1.0f)};
    }
    return out;
}

// The colour with each pixel's alpha.
Image recolour(Image image, const Colour& colour)
{
    // Without a colour, the bright pass's own colours stay. With one, the colour is scaled by each
    // pixel's alpha, so the result stays premultiplied.
    if (colour) {
        for (Pixel& p : image.pixels) {
            p = {(*colour)[0] * p[3], (*colour)[1] * p[3], (*colour)[2] * p[3], p[3]};
        }
    }
    return image;
}

// Over is premultiplied source-over. Both Add modes sum the colour channels and combine alpha as s
// + d − s·d, each written from its own side.
enum class Blend { Over, AddOver, AddUnder };

// Draws source onto target: target pixel p takes source pixel p + (dx, dy).
void draw(Image& target, const Image& source, int dx, int dy, Blend blend)
{
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            // dx and dy are in source coordinates, so a negative offset moves the source right or
            // down. For example, draw(out, in, -s, -s) puts in's corner at (s, s).
            const Pixel s = source.at(x + dx, y + dy);
            Pixel& d = target.pixels[size_t(y * target.width + x)];
            for (size_t k = 0; k < 3; ++k) {
                d[k] = blend == Blend::Over ? s[k] + d[k] * (1 - s[3]) : s[k] + d[k];
            }
            d[3] = blend == Blend::AddUnder ? s[3] * (1 - d[3]) + d[3] : s[3] + d[3] * (1 - s[3]);
        }
    }
}

int centring(int picture, int canvas)
{
    // This gives the offset that centres the picture on the canvas when passed to draw. A 7-wide
    // picture on a 19-wide canvas gives −6, so the picture starts at column 6. Division truncates,
    // so (8 − 3) / 2 = 2.
    return (picture - canvas) / 2;
}

Image boxBlur(const Image& in, int radius)
{
    // The blur is two one-dimensional box passes, one for each value of the axis flag, with the
    // second pass run on the first pass's output.
    return BlurReference::boxPass(BlurReference::boxPass(in, true, radius, 0), false, radius, 0);
}

float ease(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // This is a smoothstep on the clamped t: 0 maps to 0, 0.5 to 0.5 and 0.75 to 0.84375.
    return t * t * (3 - 2 * t);
}

// From 16 samples the filter slides the streak along lines instead of sampling it per pixel.
void addStreak(Image& canvas, const Image& light, float length, float backward, float degrees, bool sampled = false)
{
    // The negated test also turns away NaN as well as zero and negative lengths, so spread 0 draws
    // no streak at all.
    if (!(length > 0)) {
        return;
    }
    const float lw = float(light.width), lh = float(light.height);
    // The sample count is the length capped at the light's diagonal, rounded up, and at least 5.
    // For example, a 7×6 light (diagonal ≈ 9.2) with length 6 gives 6 samples, length 2 gives 5,
    // and a 40×30 light with length 200 gives 50.
    const int n = std::max(int(std::ceil(std::min(std::hypot(lw, lh), length))), 5);
    const float t = degrees * 0.017453292f;
    // sampled forces the per-pixel loop below even for long streaks, which is how the axis test
    // builds its expected image.
    if (n >= 16 && !sampled) {
        const float perSample = length / float(n);
        const Image streak = BlurReference::slidStreak(canvas, light, n, -std::sin(t) * perSample,
                                                       std::cos(t) * perSample, backward, {1, 0, -3, 2});
        draw(canvas, streak, 0, 0, Blend::AddOver);
        return;
    }
    // Each step has length length/n in the direction (−sin, cos). At 0° this points straight down
    // the y axis, and at 90° it points along −x.
    const float sx = -std::sin(t) * (length / float(n)), sy = std::cos(t) * (length / float(n));
    // These offsets map canvas pixels into light coordinates with the light centred on the canvas.
    // For example, a 7-wide light on a 19-wide canvas gives ox = −6.
    const float ox = (lw - float(canvas.width)) / 2, oy = (lh - float(canvas.height)) / 2;
    Image streak = canvas;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float qx = float(x) + 0.5f + ox, qy = float(y) + 0.5f + oy;
            Pixel sum{0, 0, 0, 0};
            float weights = 0;
            for (int i = 0; i < n; ++i) {
                // The weight falls from 1 at i = 0 towards 0 as i nears n. With n = 5, sample 4
                // gets ease(0.2) = 0.104.
                const float w = ease(float(n - i) / float(n));
                const Pixel f = light.at(int(qx + float(i) * sx), int(qy + float(i) * sy));
                for (size_t k = 0; k < 4; ++k) {
                    sum[k] += f[k] * w;
                }
                weights += w;
                // Backward samples skip i = 0 so the centre is counted once. backward scales how
                // far they step: 1 mirrors the forward samples, and 0 puts every backward sample
                // on the centre.
                if (i > 0) {
                    const Pixel b = light.at(int(qx - float(i) * sx * backward), int(qy - float(i) * sy * backward));
                    for (size_t k = 0; k < 4; ++k) {
                        sum[k] += b[k] * w;
                    }
                    weights += w;
                }
            }
            // Dividing by the summed weights makes each streak pixel a weighted average. The
            // weights are never zero, because the i = 0 sample always adds 1.
            for (float& c : sum) {
                c /= weights;
            }
            streak.pixels[size_t(y * canvas.width + x)] = sum;
        }
    }
    // The streak is built from the light alone, with canvas giving only its size. Adding it to the
    // canvas lets several calls accumulate arms.
    draw(canvas, streak, 0, 0, Blend::AddOver);
}

// The fields follow the effect items set in makeGlow. strength, threshold and ratio are
// percentages, and spread and blur are in pixels.
struct GlowCase {
    double strength, spread, angle, threshold, ratio, blur;
    int shape;
    Colour colour;
    bool lightOnly, fixed;
};

Image glow(const Image& in, const GlowCase& c)
{
    // The bright-pass gain, also used as its colour limit, is strength/100 · 32, and four times
    // that for shape 0. For example, strength 5 gives 1.6, or 6.4 for shape 0.
    const float k = float(c.strength / 100 * 32 * (c.shape == 0 ? 4 : 1));
    const Image light = recolour(brightPass(in, float(c.threshold / 100), k, k), c.colour);
    const int d = int(std::lround(c.spread));
    // Unless the size is fixed, the canvas grows by the rounded spread on every side. For example,
    // a 7×6 picture with spread 6 gives a 19×18 canvas.
    Image canvas = transparent(in.width + (c.fixed ? 0 : 2 * d), in.height + (c.fixed ? 0 : 2 * d));
    // g is the full arm length, j = ratio · spread is the length of the shorter arms, and a is the
    // angle in degrees.
    const float g = float(d), r = float(c.ratio / 100), j = r * g, a = float(c.angle);
    switch (c.shape) {
    case 0: {
        // Shape 0 adds two layers: a blur of half the spread, then a box blur of that result by
        // the rest of the spread. For example, spread 5 splits into 2 and 3.
        const Image blurred = BlurReference::blur(light, d / 2, 0, 0);
        draw(canvas, blurred, centring(blurred.width, canvas.width), centring(blurred.height, canvas.height),
             Blend::AddOver);
        const Image boxed = boxBlur(blurred, d - d / 2);
        draw(canvas, boxed, centring(boxed.width, canvas.width), centring(boxed.height, canvas.height), Blend::AddOver);
        break;
    }
    // Shapes 1 to 6 are streak stars. 1 is a cross with a shorter perpendicular arm, 2 has three
    // arms 120° apart that use ratio as the backward scale, 3 has four arms 45° apart with
    // alternating lengths, 4 has five arms 72° apart, 5 has six arms 30° apart with alternating
    // lengths, and 6 is one short arm at a + 90.
    case 1:
        addStreak(canvas, light, g, 1, a);
        addStreak(canvas, light, j, 1, a + 90);
        break;
    case 2:
        addStreak(canvas, light, g, r, a);
        addStreak(canvas, light, g, r, a + 120);
        addStreak(canvas, light, g, r, a - 120);
        break;
    case 3:
        addStreak(canvas, light, g, 1, a);
        addStreak(canvas, light, j, 1, a + 45);
        addStreak(canvas, light, g, 1, a + 90);
        addStreak(canvas, light, j, 1, a - 45);
        break;
    case 4:
        for (int i = 0; i < 5; ++i) {
            addStreak(canvas, light, g, r, a + 72 * float(i));
        }
        break;
    case 5:
        for (int i = 0; i < 6; ++i) {
            addStreak(canvas, light, i % 2 ? j : g, 1, a + 30 * float(i));
        }
        break;
    case 6:
        addStreak(canvas, light, j, 1, a + 90);
        break;
    }
    // The final blur covers the whole canvas, light and margin alike, before the picture is added
    // back.
    const int b = int(std::lround(c.blur));
    if (b > 0) {
        canvas = boxBlur(canvas, b);
    }
    if (!c.lightOnly) {
        // The picture goes back centred under the light unless only the light is wanted.
        draw(canvas, in, centring(in.width, canvas.width), centring(in.height, canvas.height), Blend::AddUnder);
    }
    return canvas;
}

Image diffusion(const Image& in, double strength, double spread, bool fixed)
{
    // The last argument is 1 for a fixed size. The blurred image may then be larger than the
    // picture, so the offsets below centre the picture on it.
    const Image blurred = BlurReference::blur(in, int(std::lround(spread)), 0, fixed ? 1 : 0);
    const int dx = centring(in.width, blurred.width), dy = centring(in.height, blurred.height);
    Image result = transparent(blurred.width, blurred.height);
    // The base of the result is the unblurred picture, centred on a transparent canvas the size of
    // the blurred image.
    draw(result, in, dx, dy, Blend::Over);
    Image light = blurred;
    const float level = float(strength / 100);
    for (int y = 0; y < blurred.height; ++y) {
        for (int x = 0; x < blurred.width; ++x) {
            const Pixel t = blurred.at(x, y), f = in.at(x + dx, y + dy);
            Pixel& o = light.pixels[size_t(y * blurred.width + x)];
            for (size_t k = 0; k < 3; ++k) {
                // Each light colour is the brighter of the blurred colour and the picture's colour
                // weighted by the blurred alpha, scaled by strength. Strength 0 leaves just the
                // picture.
                o[k] = std::max(t[k], f[k] * t[3]) * level;
            }
            o[3] = t[3] * level;
        }
    }
    draw(result, light, 0, 0, Blend::Over);
    return result;
}

struct Flash {
    Image image;
    float centreX, centreY;
};

Flash flash(const Image& in, double strength, double x, double y, int mode, const Colour& colour, bool fixed)
{
    // The radial blur may grow the image and report a new centre. Both are passed through in the
    // result, so the test can check the centre the effect sets.
    const BlurReference::Radial rays = BlurReference::radial(in, 75, float(x), float(y), fixed);
    Image out = recolour(rays.image, colour);
    const float s = float(strength / 100);
    // Strengths of 100 and above leave the rays as the blur made them. Lower strengths scale all
    // four channels, so strength 0 gives an empty canvas.
    if (s < 1) {
        for (Pixel& p : out.pixels) {
            for (float& c : p) {
                c *= s;
            }
        }
    }
    if (mode < 2) {
        // This offset centres the picture on the grown canvas, corrected by the rays' centre and
        // rounded to whole pixels. Mode 0 adds the picture under the rays, mode 1 draws it over
        // them, and any higher mode leaves the rays alone.
        const int dx = int(std::lround(float(in.width - out.width) / 2 - rays.centreX));
        const int dy = int(std::lround(float(in.height - out.height) / 2 - rays.centreY));
        draw(out, in, dx, dy, mode == 0 ? Blend::AddUnder : Blend::Over);
    }
    return {out, rays.centreX, rays.centreY};
}

struct BloomCase {
    double strength, spread, threshold, speed;
    Colour colour;
    bool fixed;
};

Image bloom(const Image& in, const BloomCase& c)
{
    float e = float(c.strength * 0.01);
    // Above 100 % the gain rises three times as fast. For example, strength 200 gives e = 3·2 − 2
    // = 4, and then f = 5.
    if (e > 1) {
        e = 3 * e - 2;
    }
    const float f = e * 1.25f;
    const Image bright = recolour(brightPass(in, float(c.threshold * 0.01), f, f), c.colour);
    const int s = int(std::lround(c.spread));
    Image out = in;
    if (!c.fixed) {
        out = transparent(in.width + 2 * s, in.height + 2 * s);
        draw(out, in, -s, -s, Blend::Over);
    }
    // d is the percentage each layer's blur size keeps. Speed 0 halves the size (spread 10 gives
    // sizes 10, 5, 2, 1), and speed 60 grows it (12, 13, 14, 15), with integer division at each
    // step.
    const int d = int(std::lround(c.speed)) + 50;
    int size = s;
    for (int layer = 0; layer < 4; ++layer) {
        const Image blurred = BlurReference::blur(bright, size, 0, c.fixed ? 1 : 0);
        // Every layer blurs the same bright pass and adds it centred, so larger blurs spread wider
        // without dimming the earlier layers.
        draw(out, blurred, centring(blurred.width, out.width), centring(blurred.height, out.height), Blend::AddOver);
        size = d * size / 100;
    }
    return out;
}

// strength and ratio are percentages, and spread is the window radius in pixels. backlight makes
// the inner light come from transparent parts instead of opaque ones.
struct LightCase {
    double strength, spread, ratio;
    bool backlight;
};

// Window sums of one axis: outer windows end at the pixel, inner ones are centred on it.
Image windowSum(const Image& in, int width, int height, bool vertical, bool outer, int range, float scale,
                const Pixel* colour, bool complement)
{
    // The output size can differ from the input, so windows may read beyond the input's edges
    // through at.
    Image out{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel sum{0, 0, 0, 0};
            // Outer windows span 2·range + 1 taps ending at the pixel, which shifts their content
            // by range. Inner windows span the same count centred on it.
            for (int i = outer ? -2 * range : -range; i <= (outer ? 0 : range); ++i) {
                const Pixel p = vertical ? in.at(x, y + i) : in.at(x + i, y);
                for (size_t k = 0; k < 4; ++k) {
                    // With a colour, every channel sums alpha, or 1 − alpha when complemented, and
                    // is then tinted by that colour's channel. Without a colour, the channels are
                    // summed as they are.
                    sum[k] += colour ? (complement ? 1 - p[3] : p[3]) : p[k];
                }
            }
            for (size_t k = 0; k < 4; ++k) {
                sum[k] *= scale * (colour ? (*colour)[k] : 1);
            }
            out.pixels.push_back(sum);
        }
    }
    return out;
}

Image light(Image in, const LightCase& c, const Pixel& colour)
{
    const float s = float(c.strength / 100);
    const int size = int(std::lround(c.spread));
    const float k = float(c.ratio / 100);
    // A positive ratio weakens the inner light and a negative one weakens the outer light. For
    // example, ratio 30 at strength 80 gives inner 0.56 and outer 0.8, while ratio 100 removes the
    // inner light.
    const float inner = k > 0 ? (1 - k) * s : s, outer = k < 0 ? (1 + k) * s : s;
    const float n = float(2 * size + 1);
    const int w = in.width, h = in.height;
    if (inner > 0) {
        const Image columns = windowSum(in, w, h, true, false, size, 1 / n, &colour, c.backlight);
        const Image rows =
            windowSum(columns, w, h, false, false, size, c.backlight ? inner / n : inner / (2 * n), nullptr, false);
        // Inner light is added to the colour channels, weighted by each pixel's own alpha, so
        // transparent pixels stay unlit. Alpha is unchanged, so the outer pass below still sees
        // the original coverage.
        for (size_t i = 0; i < in.pixels.size(); ++i) {
            for (size_t ch = 0; ch < 3; ++ch) {
                in.pixels[i][ch] += rows.pixels[i][ch] * in.pixels[i][3];
            }
        }
    }
    if (outer > 0) {
        // The outer light is drawn on a canvas grown by size on every side. The picture is drawn
        // over it at offset size, which lines it up with the shifted outer windows.
        const Image columns = windowSum(in, w, h + 2 * size, true, true, size, 1 / n, &colour, false);
        Image glowing = windowSum(columns, w + 2 * size, h + 2 * size, false, true, size, outer / n, nullptr, false);
        draw(glowing, in, -size, -size, Blend::Over);
        in = glowing;
    }
    return in;
}

class LightFiltersTest : public RegisteredFilterTest {
protected:
    // A fresh context is made for each run. The view centre it holds after filtering is kept in
    // centreX and centreY for the tests to compare.
    Effect::EffectBase::ImagePtr run(Effect::EffectBase& effect, const Image& picture)
    {
        Render::RenderContext context = EffectTest::makeContext(object, 0);
        auto result = effect.filterVideo(context, upload(picture));
        centreX = context.view.cx;
        centreY = context.view.cy;
        return result;
    }
    static void setColour(Effect::EffectBase& effect, const std::wstring& name, const Colour& colour)
    {
        // An unset colour leaves the effect's item untouched, matching models that then keep the
        // bright pass's own colours. Each channel is rounded to 0–255.
        if (colour) {
            setColor(effect, name, uint8_t(std::lround((*colour)[0] * 255)), uint8_t(std::lround((*colour)[1] * 255)),
                     uint8_t(std::lround((*colour)[2] * 255)));
        }
    }

    // A グロー with every item of the case set.
    auto makeGlow(const GlowCase& c)
    {
        auto effect = create(L"グロー");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"拡散", c.spread);
        setNumber(*effect, L"角度", c.angle);
        setNumber(*effect, L"しきい値", c.threshold);
        setNumber(*effect, L"比率", c.ratio);
        setNumber(*effect, L"ぼかし", c.blur);
        setSelect(*effect, L"形状", c.shape);
        setColour(*effect, L"光色", c.colour);
        setCheck(*effect, L"光成分のみ", c.lightOnly);
        setCheck(*effect, L"サイズ固定", c.fixed);
        return effect;
    }

    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(0, 10);
    float centreX = 0;
    float centreY = 0;
};

// Bright and dark pixels, some translucent, inside a transparent rim.
Image brightPicture(int width, int height)
{
    // The left, top and right edge columns and rows are cleared. Every third diagonal becomes a
    // near-white pixel, premultiplied by its alpha, so the bright pass finds something.
    Image picture = BlurReference::testPicture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel& p = picture.pixels[size_t(y * width + x)];
            if (x == 0 || y == 0 || x == width - 1) {
                p = {0, 0, 0, 0};
            } else if ((x + y) % 3 == 0) {
                p = {p[3], p[3], p[3] * 0.8f, p[3]};
            }
        }
    }
    return picture;
}

const Pixel orange{1, 0.5f, 0, 1};

TEST_F(LightFiltersTest, GlowSpreadsTheBrightPartInEveryShape)
{
    // Shape 0 is the blur; crosses and the line are streaks; spread 0 adds no streak.
    const GlowCase cases[] = {
        {5, 6, 25, 40, 100, 1, 0, std::nullopt, false, false}, {5, 5, 25, 40, 100, 0, 1, std::nullopt, false, false},
        {5, 4, 10, 30, 50, 0, 2, orange, false, false},        {5, 4, 25, 40, 60, 1, 3, std::nullopt, true, false},
        {5, 4, -40, 40, 30, 0, 4, std::nullopt, false, true},  {5, 4, 25, 40, 100, 0, 5, orange, true, false},
        {5, 6, 25, 40, 50, 0, 6, std::nullopt, false, false},  {5, 0, 25, 40, 100, 0, 1, std::nullopt, false, false},
        {5, 0, 25, 40, 100, 2, 0, std::nullopt, true, false},
    };
    const Image picture = brightPicture(7, 6);
    const auto lock = service().context->lock();
    for (const GlowCase& c : cases) {
        // The label names each case in failure messages, since all cases share one loop.
        const std::string what = "shape " + std::to_string(c.shape) + " spread " + std::to_string(c.spread) + " blur " +
                                 std::to_string(c.blur) + (c.lightOnly ? " light only" : "") +
                                 (c.fixed ? " fixed" : "");
        auto effect = makeGlow(c);
        expectImage(read(*run(*effect, picture)), glow(picture, c), 0.01f, what);
    }
}

TEST_F(LightFiltersTest, LongGlowStreaksSlideAlongTheCanvasLines)
{
    // From 16 samples a streak slides: steep and shallow angles, either direction along the major
    // axis, backward steps shorter than forward ones or none at all, samples sparser than texels
    // (spread beyond the picture's diagonal of 50), a fixed canvas and the final blur.
    const GlowCase cases[] = {
        {5, 16, 25, 40, 100, 0, 6, std::nullopt, true, false},  {5, 30, 25, 40, 100, 1, 5, orange, false, false},
        {5, 45, -40, 30, 50, 0, 2, std::nullopt, true, false},  {5, 20, 130, 40, 0, 0, 2, std::nullopt, true, false},
        {5, 60, 10, 40, 70, 0, 4, std::nullopt, false, true},   {5, 40, 0, 40, 100, 0, 1, std::nullopt, true, false},
        {5, 200, 25, 40, 100, 0, 6, std::nullopt, true, false},
    };
    const Image picture = brightPicture(40, 30);
    const auto lock = service().context->lock();
    for (const GlowCase& c : cases) {
        const std::string what = "shape " + std::to_string(c.shape) + " spread " + std::to_string(c.spread) +
                                 " angle " + std::to_string(c.angle) + " ratio " + std::to_string(c.ratio);
        auto effect = makeGlow(c);
        expectImage(read(*run(*effect, picture)), glow(picture, c), 0.01f, what);
    }
}

TEST_F(LightFiltersTest, AStreakAlongAnAxisSlidesToWhatItsSamplesGive)
{
    // Along an axis, with whole texels between the samples, sliding is the sampling itself.
    const Image picture = brightPicture(40, 30);
    const auto lock = service().context->lock();
    for (const double angle : {0.0, 90.0}) {
        const GlowCase c{5, 24, angle, 40, 100, 0, 6, std::nullopt, true, false};
        const Image light = brightPass(picture, 0.4f, 1.6f, 1.6f);
        // A shape-6 streak runs at angle + 90 with length 24, on a canvas grown by 24 on each
        // side. The model's gain of 1.6 comes from strength 5.
        Image expected = transparent(40 + 48, 30 + 48);
        // The per-pixel model is forced here, and the tolerance is tighter, to show that sliding
        // matches sampling exactly on an axis.
        addStreak(expected, light, 24, 1, float(angle) + 90, true);
        auto effect = create(L"グロー");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"拡散", c.spread);
        setNumber(*effect, L"角度", c.angle);
        setNumber(*effect, L"しきい値", c.threshold);
        setNumber(*effect, L"ぼかし", 0);
        setSelect(*effect, L"形状", c.shape);
        setCheck(*effect, L"光成分のみ", true);
        expectImage(read(*run(*effect, picture)), expected, 0.002f, "angle " + std::to_string(angle));
    }
}

TEST_F(LightFiltersTest, DiffusionLaysTheBlurredPictureOverItself)
{
    struct Case {
        double strength, spread;
        bool fixed;
    };
    // Strength 0 must leave only the picture, and spread 0 gives a blur of radius 0.
    const Case cases[] = {{50, 3, false}, {100, 2, true}, {30, 0, false}, {0, 4, false}};
    const Image picture = brightPicture(8, 6);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "strength " + std::to_string(c.strength) + " spread " + std::to_string(c.spread) +
                                 (c.fixed ? " fixed" : "");
        auto effect = create(L"拡散光");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"拡散", c.spread);
        setCheck(*effect, L"サイズ固定", c.fixed);
        expectImage(read(*run(*effect, picture)), diffusion(picture, c.strength, c.spread, c.fixed), 0.005f, what);
    }
}

TEST_F(LightFiltersTest, FlashRaysGoInFrontBehindOrAlone)
{
    struct Case {
        double strength, x, y;
        int mode;
        Colour colour;
        bool fixed;
    };
    // Strength 100 leaves the rays as the blur made them.
    const Case cases[] = {{100, 0, 0, 0, std::nullopt, false},
                          {60, 2, -1, 1, std::nullopt, false},
                          {100, -3, 2, 2, orange, false},
                          {40, 1, 1, 0, orange, true},
                          {100, 0.5, 0, 1, std::nullopt, false},
                          // No light: the grown canvas is empty but for the picture.
                          {0, 1, -2, 0, orange, false},
                          {0, 0, 0, 2, std::nullopt, false}};
    const Image picture = brightPicture(6, 5);
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + " strength " + std::to_string(c.strength) + " at " +
                                 std::to_string(c.x) + "," + std::to_string(c.y);
        auto effect = create(L"閃光");
        setNumber(*effect, L"強さ", c.strength);
        setNumber(*effect, L"X", c.x);
        setNumber(*effect, L"Y", c.y);
        setSelect(*effect, L"合成モード", c.mode);
        setColour(*effect, L"光色", c.colour);
        setCheck(*effect, L"サイズ固定", c.fixed);
        const Flash expected = flash(picture, c.strength, c.x, c.y, c.mode, c.colour, c.fixed);
        expectImage(read(*run(*effect, picture)), expected.image, 0.005f, what);
        // The object's centre moves with the grown canvas so that the picture stays put.
        EXPECT_FLOAT_EQ(centreX, expected.centreX) << what;
        EXPECT_FLOAT_EQ(centreY, expected.centreY) << what;
    }
}

TEST_F(LightFiltersTest, BloomAddsFourBlurredLayersOfTheBrightPart)
{
    // Threshold 100 on grey adds nothing; strength 200 makes f = 5; speed 0 halves each layer,
    // 60 grows them.
    const BloomCase cases[] = {
        {100, 10, 30, 0, std::nullopt, false}, {200, 10, 40, 0, std::nullopt, false},  {100, 12, 30, 60, orange, false},
        {150, 10, 30, 20, std::nullopt, true}, {100, 10, 100, 0, std::nullopt, false},
    };
    const Image picture = brightPicture(6, 5);
    // This is opaque grey with luma 0.6, bright enough at threshold 30 or 40 but not at 100.
    Image grey = transparent(6, 5);
    for (Pixel& p : grey.pixels) {
        p = {0.6f, 0.6f, 0.6f, 1};
    }
    const auto lock = service().context->lock();
    for (const BloomCase& c : cases) {
        for (const Image* image : std::initializer_list<const Image*>{&picture, &grey}) {
            const std::string what = "strength " + std::to_string(c.strength) + " threshold " +
                                     std::to_string(c.threshold) + " speed " + std::to_string(c.speed) +
                                     (c.fixed ? " fixed" : "") + (image == &grey ? " grey" : "");
            auto effect = create(L"発光");
            setNumber(*effect, L"強さ", c.strength);
            setNumber(*effect, L"拡散", c.spread);
            setNumber(*effect, L"しきい値", c.threshold);
            setNumber(*effect, L"拡散速度", c.speed);
            setColour(*effect, L"光色", c.colour);
            setCheck(*effect, L"サイズ固定", c.fixed);
            const Image got = read(*run(*effect, *image));
            expectImage(got, bloom(*image, c), 0.01f, what);
            if (image == &grey && c.threshold == 100) {
                // Nothing is bright enough: the grey sits unchanged in its margin.
                expectImage(got, bloom(*image, {0, c.spread, 100, 0, std::nullopt, c.fixed}), 0.001f, what);
            }
        }
    }
}

TEST_F(LightFiltersTest, LightFallsOnTheObjectAndAroundIt)
{
    // Ratio 100: outer light only; -100: inner only; strength 0: unchanged; spread 0: windows of
    // one texel and no margin; from LightFilter::runningSumsFrom on the same sums come from running
    // sums.
    const LightCase cases[] = {{100, 2, 0, false},  {100, 2, 100, false}, {100, 2, -100, false}, {0, 3, 0, false},
                               {150, 0, 0, false},  {80, 2, 30, true},    {120, 3, -40, true},   {100, 100, 0, false},
                               {80, 120, 30, true}, {60, 100, -100, true}};
    const Image picture = brightPicture(7, 6);
    // A fully transparent picture checks that neither light makes any pixel visible, even when
    // backlight sums 1 − alpha.
    const Image empty = transparent(5, 4);
    const auto lock = service().context->lock();
    for (const LightCase& c : cases) {
        for (const Image* image : std::initializer_list<const Image*>{&picture, &empty}) {
            const std::string what = "strength " + std::to_string(c.strength) + " spread " + std::to_string(c.spread) +
                                     " ratio " + std::to_string(c.ratio) + (c.backlight ? " backlight" : "") +
                                     (image == &empty ? " transparent" : "");
            auto effect = create(L"ライト");
            setNumber(*effect, L"強さ", c.strength);
            setNumber(*effect, L"拡散", c.spread);
            setNumber(*effect, L"比率", c.ratio);
            setCheck(*effect, L"逆光", c.backlight);
            // The model's colour is this same 255, 128, 64 converted to floats.
            setColor(*effect, L"色", 255, 128, 64);
            const Image got = read(*run(*effect, *image));
            expectImage(got, light(*image, c, {1, 128 / 255.0f, 64 / 255.0f, 1}), 0.005f, what);
            if (c.strength == 0) {
                expectImage(got, *image, 0.001f, what + " unchanged");
            }
            if (image == &empty) {
                // No visible light, though the outer light still grows the picture.
                for (const Pixel& p : got.pixels) {
                    // Outer light sums alpha, which is 0 everywhere, and inner light is weighted
                    // by alpha, so every output alpha must stay 0.
                    ASSERT_NEAR(p[3], 0, 0.001f) << what;
                }
            }
        }
    }
}

} // namespace
