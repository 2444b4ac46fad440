/*
 * Tests the basic video filters on the GPU. Placement filters (move, scale, transparency,
 * rotation) must only change the output view and hand the same image on. Invert is compared pixel
 * by pixel with a CPU model of flipping, colour inversion and alpha inversion. Expand is checked
 * for the new canvas size and for empty or edge-repeated margins. Each case attaches its effect to
 * a fresh object in the fixture's scene and builds a context for it. The GPU filters run under the
 * device context lock, and their results are read back as half floats.
 */
#include "effect/builtin/BasicEffects.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/context/RenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Effect::EffectBase;

namespace {

Effect::EffectItem& item(EffectBase& effect, const std::wstring& name)
{
    // Items are found by their display name. A missing name throws, so a renamed item fails the
    // test instead of reading a wrong item.
    for (Effect::EffectItem* found : effect.items) {
        if (found->name == name) {
            return *found;
        }
    }
    throw std::out_of_range("no item");
}

void setNumber(EffectBase& effect, const std::wstring& name, double value)
{
    // The reference cast throws if the named item is not numeric.
    dynamic_cast<Effect::EffectItemNumber&>(item(effect, name)).setValue(value, 0);
}

class BasicEffectsTest : public Direct3DTest {
protected:
    Render::RenderContext contextWith(const std::shared_ptr<EffectBase>& effect)
    {
        // Each call adds another object and replaces the fixture's pointer. The effect is attached
        // before updateLayerObjects so that the layer lists include it.
        object = scene.addObject(0, 0, 100);
        object->effects.push_back(effect);
        scene.updateLayerObjects();
        Render::RenderContext context;
        context.scene = &scene;
        context.object = object;
        // The section is set for this object at zero offsets, which matches a render at the
        // object's start.
        Render::ObjectSection::set(context.section, *object, 0, 0);
        return context;
    }

    // As the object worker runs filters: with the GPU context locked.
    EffectBase::ImagePtr filterLocked(EffectBase& effect, Render::RenderContext& context, EffectBase::ImagePtr image)
    {
        // The lock lives in a local, so it is held for the whole filter call and released on
        // return.
        const auto lock = service().context->lock();
        return effect.filterVideo(context, std::move(image));
    }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
};

TEST_F(BasicEffectsTest, PlacementFiltersChangeTheViewAndPassTheImageOn)
{
    struct Case {
        std::string what;
        std::function<std::shared_ptr<EffectBase>()> make;
        std::vector<std::pair<std::wstring, double>> values;
        // The view after the filter, from one that starts at x 1, zoom 2, alpha 0.5, rz 10.
        std::function<void(Effect::OutputView&)> expected;
    };
    const Case cases[] = {
        {"座標",
         [] { return std::make_shared<Effect::BasicMove>(); },
         {{L"X", 10.5}, {L"Y", -3}, {L"Z", 7}},
         [](Effect::OutputView& v) {
             // Move adds its values to the view's position, taking 1 to 11.5 in x.
             v.x += 10.5f;
             v.y -= 3;
             v.z += 7;
         }},
        {"拡大率 defaults", [] { return std::make_shared<Effect::BasicScale>(); }, {}, [](Effect::OutputView&) {}},
        {"拡大率 X 200",
         [] { return std::make_shared<Effect::BasicScale>(); },
         {{L"X", 200}},
         [](Effect::OutputView& v) { v.zoomX *= 2; }},
        {"拡大率 50 and Z 0",
         [] { return std::make_shared<Effect::BasicScale>(); },
         {{L"拡大率", 50}, {L"Z", 0}},
         [](Effect::OutputView& v) {
             // The overall rate and the per-axis rates are percentages that multiply the current
             // zoom. A Z of 0 therefore makes zoomZ 0, not 2.
             v.zoomX *= 0.5f;
             v.zoomY *= 0.5f;
             v.zoomZ = 0;
         }},
        {"透明度 defaults", [] { return std::make_shared<Effect::BasicAlpha>(); }, {}, [](Effect::OutputView&) {}},
        {"透明度 25",
         [] { return std::make_shared<Effect::BasicAlpha>(); },
         {{L"透明度", 25}},
         [](Effect::OutputView& v) { v.alpha *= 0.75f; }},
        {"透明度 100",
         [] { return std::make_shared<Effect::BasicAlpha>(); },
         {{L"透明度", 100}},
         [](Effect::OutputView& v) { v.alpha = 0; }},
        {"回転",
         [] { return std::make_shared<Effect::BasicAngle>(); },
         {{L"X", 30}, {L"Y", -45}, {L"Z", 720}},
         [](Effect::OutputView& v) {
             // Rotation adds degrees as given, and 720 is not wrapped to 0.
             v.rx += 30;
             v.ry -= 45;
             v.rz += 720;
         }},
    };
    for (const Case& test : cases) {
        const std::shared_ptr<EffectBase> effect = test.make();
        EXPECT_EQ(std::wstring(effect->category), L"基本効果") << test.what;
        for (const auto& [name, value] : test.values) {
            setNumber(*effect, name, value);
        }
        Render::RenderContext context = contextWith(effect);
        // The view starts away from its defaults, so adding, multiplying and overwriting can be
        // told apart.
        context.view.x = 1;
        context.view.zoomX = context.view.zoomY = context.view.zoomZ = 2;
        context.view.alpha = 0.5f;
        context.view.rz = 10;
        Effect::OutputView expected = context.view;
        test.expected(expected);
        auto image = std::make_unique<Media::ResourceBuffer>(2, 2);
        Media::ResourceBuffer* const passed = image.get();
        const auto result = effect->filterVideo(context, std::move(image));
        // The pointer check shows the placement filter returns the very buffer it received.
        EXPECT_EQ(result.get(), passed) << test.what;
        const Effect::OutputView& v = context.view;
        // The got and want lists must stay in the same field order, because the message reports
        // the failing field only by index.
        const float got[] = {v.x, v.y, v.z, v.rx, v.ry, v.rz, v.zoomX, v.zoomY, v.zoomZ, v.alpha};
        const float want[] = {expected.x,  expected.y,     expected.z,     expected.rx,    expected.ry,
                              expected.rz, expected.zoomX, expected.zoomY, expected.zoomZ, expected.alpha};
        for (size_t i = 0; i < std::size(got); ++i) {
            EXPECT_FLOAT_EQ(got[i], want[i]) << test.what << " field " << i;
        }
    }
}

// The colour pass on the CPU: straight colour to Y, Cb, Cr, inverted, back, premultiplied.
Pixel invertedColour(const Pixel& p, bool luminance, bool hue)
{
    // A pixel this close to transparent is returned as is, which avoids dividing by a near-zero
    // alpha.
    if (p[3] < 0.001f) {
        return p;
    }
    // The colour is un-premultiplied before the luma and chroma transform, and re-premultiplied at
    // the end.
    const float r = p[0] / p[3], g = p[1] / p[3], b = p[2] / p[3];
    float y = 0.299f * r + 0.587f * g + 0.114f * b;
    float cb = -0.169f * r - 0.331f * g + 0.5f * b;
    float cr = 0.5f * r - 0.419f * g - 0.081f * b;
    if (luminance) {
        // Inverting luminance flips only Y. White has Y 1 and chroma 0, so it comes back black.
        y = 1 - y;
    }
    if (hue) {
        // Inverting hue negates both chroma components and keeps Y.
        cb = -cb;
        cr = -cr;
    }
    return {(y + 1.402f * cr) * p[3], (y - 0.344f * cb - 0.714f * cr) * p[3], (y + 1.772f * cb) * p[3], p[3]};
}

Pixel invertedAlpha(const Pixel& p)
{
    if (p[3] < 0.001f) {
        // A transparent pixel becomes opaque white.
        return {1, 1, 1, 1};
    }
    const float a = 1 - p[3];
    // The straight colour is kept and re-premultiplied by the new alpha 1 − a. An opaque pixel
    // becomes {0, 0, 0, 0}, and the half-alpha pixel in the picture comes back unchanged.
    return {p[0] / p[3] * a, p[1] / p[3] * a, p[2] / p[3] * a, a};
}

TEST_F(BasicEffectsTest, InvertFlipsThenInvertsColourThenAlpha)
{
    // 3 x 2, premultiplied: white, black, mid grey; a colour, a transparent pixel, a translucent one.
    const std::vector<Pixel> picture = {{1, 1, 1, 1},          {0, 0, 0, 1},
                                        {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.25f, 0.5f, 1},
                                        {0, 0, 0, 0},          {0.25f, 0.125f, 0, 0.5f}};
    struct Case {
        bool vertical, horizontal, luminance, hue, transparency;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {false, true, false, false, false}, {true, false, false, false, false},
        {true, true, false, false, false},   {false, false, true, false, false}, {false, false, false, true, false},
        {false, false, true, true, false},   {false, false, false, false, true}, {true, true, true, true, true},
        {false, true, false, true, true},
    };
    auto prototype = std::make_shared<Effect::BasicInvert>();
    // The common resource is created once on the prototype. Each case's instance shares it through
    // shareResource instead of building its own.
    prototype->createCommonResource();
    for (const Case& test : cases) {
        const std::string what = std::string("flip v ") + (test.vertical ? "1" : "0") + " h " +
                                 (test.horizontal ? "1" : "0") + " luminance " + (test.luminance ? "1" : "0") +
                                 " hue " + (test.hue ? "1" : "0") + " alpha " + (test.transparency ? "1" : "0");
        auto effect = std::static_pointer_cast<Effect::BasicInvert>(prototype->createInstance());
        effect->shareResource(*prototype);
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"上下反転")).value = test.vertical;
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"左右反転")).value = test.horizontal;
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"輝度反転")).value = test.luminance;
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"色相反転")).value = test.hue;
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"透明度反転")).value = test.transparency;
        Render::RenderContext context = contextWith(effect);
        // Pixel values are premultiplied, so channel 3 is the alpha the models divide by.
        auto image = makeHalfBuffer(3, 2, picture);
        Media::ResourceBuffer* const passed = image.get();
        const EffectBase::ImagePtr result = filterLocked(*effect, context, std::move(image));
        ASSERT_TRUE(result) << what;
        const bool anything = test.vertical || test.horizontal || test.luminance || test.hue || test.transparency;
        // With every check off the same texture passes through.
        EXPECT_EQ(result.get() == passed, !anything) << what;
        const std::vector<Pixel> drawn = readHalfPixels(service(), *result->getTexture());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Flips map each output position to its source, for example h: x 0 reads x 2. The
                // colour and alpha models then apply in that order, matching the filter.
                const int sx = test.horizontal ? 2 - x : x;
                const int sy = test.vertical ? 1 - y : y;
                Pixel expected = picture[sy * 3 + sx];
                if (test.luminance || test.hue) {
                    expected = invertedColour(expected, test.luminance, test.hue);
                }
                if (test.transparency) {
                    expected = invertedAlpha(expected);
                }
                for (size_t k = 0; k < 4; ++k) {
                    // The 0.004 tolerance absorbs half-float rounding.
                    EXPECT_NEAR(drawn[y * 3 + x][k], expected[k], 0.004f)
                        << what << " at " << x << "," << y << " channel " << k;
                }
            }
        }
    }
}

TEST_F(BasicEffectsTest, ExpandGrowsTheCanvasWithEmptyOrRepeatedMargins)
{
    // 2 x 2: red, green / blue, translucent grey.
    const std::vector<Pixel> picture = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.25f, 0.25f, 0.25f, 0.5f}};
    struct Case {
        int top, bottom, left, right;
        bool fill;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false}, {0, 0, 0, 0, true}, {1, 0, 0, 0, false},
        {1, 2, 3, 0, false}, {1, 2, 3, 1, true}, {0, 3, 0, 0, true},
    };
    for (const Case& test : cases) {
        const std::string what = "margins " + std::to_string(test.top) + " " + std::to_string(test.bottom) + " " +
                                 std::to_string(test.left) + " " + std::to_string(test.right) +
                                 (test.fill ? " filled" : "");
        auto effect = std::make_shared<Effect::BasicExpand>();
        setNumber(*effect, L"上", test.top);
        setNumber(*effect, L"下", test.bottom);
        setNumber(*effect, L"左", test.left);
        setNumber(*effect, L"右", test.right);
        dynamic_cast<Effect::EffectItemCheck&>(item(*effect, L"塗りつぶし")).value = test.fill;
        Render::RenderContext context = contextWith(effect);
        auto image = makeHalfBuffer(2, 2, picture);
        Media::ResourceBuffer* const passed = image.get();
        const EffectBase::ImagePtr result = filterLocked(*effect, context, std::move(image));
        // Margins are whole pixels added around the 2 × 2 picture. Margins 1, 2, 3, 0 give a 5 × 5
        // canvas.
        const int width = 2 + test.left + test.right, height = 2 + test.top + test.bottom;
        ASSERT_EQ(result->width, static_cast<uint32_t>(width)) << what;
        ASSERT_EQ(result->height, static_cast<uint32_t>(height)) << what;
        // Only zero margins return the same buffer; any margin makes a new one.
        EXPECT_EQ(result.get() == passed, width == 2 && height == 2) << what;
        const std::vector<Pixel> drawn = readHalfPixels(service(), *result->getTexture());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx = x - test.left, sy = y - test.top;
                Pixel expected = {0, 0, 0, 0};
                if (test.fill) {
                    // With fill, each margin pixel repeats the nearest edge pixel. Position (0, 0)
                    // with left 3 and top 1 reads source (-3, -1), which clamps to the red pixel.
                    expected = picture[std::clamp(sy, 0, 1) * 2 + std::clamp(sx, 0, 1)];
                } else if (sx >= 0 && sx < 2 && sy >= 0 && sy < 2) {
                    expected = picture[sy * 2 + sx];
                }
                // Margin and copied pixels are compared exactly, since neither case blends
                // anything.
                EXPECT_EQ(drawn[y * width + x], expected) << what << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
