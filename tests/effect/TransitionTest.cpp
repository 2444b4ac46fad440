/*
 * Tests the transition wipe masks and the fade and wipe filters that use them. TransitionTest
 * installs the registry's transition effects through a seam and a scoped EffectService singleton.
 * maskAlpha builds a mask with createWipeMask under the device context lock and reads its alpha
 * back row by row, and coveredRun sums alpha along one row or column to measure a shape's extent.
 * TransitionFilterTest builds contexts for a two-second object and runs the progressCases table
 * through FadeFilter and WipeFilter. It compares the resulting alpha or masked pixels with
 * ClipReference and BlurReference images.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/BlurReference.h"
#include "effect/ClipReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "effect/FilterTestSupport.h"
#include "effect/builtin/TransitionClips.h"
#include "effect/builtin/TransitionFilters.h"
#include "resource/FigureList.h"
#include "resource/PathList.h"
#include "resource/TransitionEffects.h"
#include "resource/TransitionMask.h"
#include "support/Direct2DFixture.h"
#include "support/PixelTable.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using BlurReference::expectImage;
using BlurReference::Image;

namespace {

// The wipes draw with the registry's clip and blur prototypes, installed as start-up does.
class TransitionTest : public Direct2DTest {
protected:
    const System::SeamInstall<const Resource::TransitionEffects*> installed_{Resource::TransitionEffects::seam(),
                                                                             &Effect::registryTransitionEffects()};

    const Resource::Transition& entry(int index) { return *resources().transitions.find(index); }

    // The mask's alpha, row by row.
    std::vector<float> maskAlpha(const Resource::Transition& transition, uint32_t width, uint32_t height,
                                 float progress, int blur, bool keepAspect)
    {
        // The lock is held across both creating the mask and reading it back.
        const auto lock = service().context->lock();
        const auto mask = Resource::createWipeMask(transition, width, height, progress, blur, keepAspect);
        EXPECT_NE(mask, nullptr);
        // The failure is already recorded above; returning an empty vector avoids dereferencing a
        // null mask.
        if (!mask) {
            return {};
        }
        EXPECT_EQ(mask->width, width);
        EXPECT_EQ(mask->height, height);
        std::vector<float> alpha;
        for (const Pixel& p : readHalfPixels(service(), mask->createShaderResourceView())) {
            // Only the fourth channel, alpha, is kept.
            alpha.push_back(p[3]);
        }
        return alpha;
    }

    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry{mainStore, effectConf};
    System::Singleton<Effect::EffectService>::Scoped installedRegistry{registry};
};

// How many of the values count as covered (alpha above one half) along a row or a column.
float coveredRun(const std::vector<float>& alpha, uint32_t width, uint32_t height, bool row, uint32_t at)
{
    // The sum is of alpha values, so soft edge pixels count fractionally; a hard mask yields its
    // number of covered pixels. A row is read at at × width + i, a column at i × width + at.
    float covered = 0;
    const uint32_t count = row ? width : height;
    for (uint32_t i = 0; i < count; ++i) {
        covered += alpha[row ? at * width + i : i * width + at];
    }
    return covered;
}

TEST_F(TransitionTest, TheCircleWipeGrowsToAnEllipseOrACircle)
{
    // 1920 x 1080 at progress 0.5: 1357.6 x 763.7, or a circle of 1357.6 with the aspect kept.
    const std::vector<float> ellipse = maskAlpha(entry(0), 1920, 1080, 0.5f, 0, false);
    // At progress 0.5 both axes are the frame size times about 0.7071: 1920 × 0.7071 = 1357.6 and
    // 1080 × 0.7071 = 763.7.
    EXPECT_NEAR(coveredRun(ellipse, 1920, 1080, true, 540), 1357.6f, 1.5f);
    EXPECT_NEAR(coveredRun(ellipse, 1920, 1080, false, 960), 763.7f, 1.5f);
    const std::vector<float> circle = maskAlpha(entry(0), 1920, 1080, 0.5f, 0, true);
    EXPECT_NEAR(coveredRun(circle, 1920, 1080, true, 540), 1357.6f, 1.5f);
    // With the aspect kept, the 1357.6-pixel diameter exceeds the 1080-pixel height, so the centre
    // column is fully covered.
    EXPECT_NEAR(coveredRun(circle, 1920, 1080, false, 960), 1080.0f, 0.01f);
    // The circle's chord 500 pixels above its centre: 2 sqrt(678.8^2 - 500^2).
    EXPECT_NEAR(coveredRun(circle, 1920, 1080, true, 40), 2 * std::sqrt(678.8f * 678.8f - 499.5f * 499.5f), 2.0f);
}

TEST_F(TransitionTest, EveryBuiltInWipeRunsFromNothingToEverything)
{
    constexpr uint32_t w = 40, h = 24;
    // The fully opaque image is fed to fanReference, so the alpha of its result is the expected
    // clock mask.
    const Image opaque{int(w), int(h), std::vector<Pixel>(w * h, Pixel{0, 0, 0, 1})};
    const auto alphaOf = [](const Image& image) {
        std::vector<float> alpha;
        for (const Pixel& p : image.pixels) {
            alpha.push_back(p[3]);
        }
        return alpha;
    };
    const auto expectAlpha = [](const std::vector<float>& got, const std::vector<float>& expected,
                                const std::string& what) {
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_NEAR(got[i], expected[i], 0.003f) << what << " pixel " << i % w << "," << i / w;
        }
    };
    const std::vector<float> none(w * h, 0.0f), all(w * h, 1.0f);
    // Entries 0 to 6 are the built-in wipes; at progress 0 every one must be fully transparent.
    for (int kind = 0; kind < 7; ++kind) {
        const Resource::Transition& wipe = entry(kind);
        const std::string name = "wipe " + std::to_string(kind);
        expectAlpha(maskAlpha(wipe, w, h, 0, 0, true), none, name + " at 0");
        const std::vector<float> half = maskAlpha(wipe, w, h, 0.5f, 0, true);
        const std::vector<float> end = maskAlpha(wipe, w, h, 1, 0, true);
        switch (wipe.kind) {
        case Resource::Transition::KindClock:
            // The clip of the fan at half a turn, from 90 degrees back.
            expectAlpha(half, alphaOf(ClipReference::fanReference(opaque, -90, 180, 0, 0, 0, false)), name);
            expectAlpha(end, all, name + " at 1");
            break;
        case Resource::Transition::KindHorizontal:
        case Resource::Transition::KindVertical: {
            const bool horizontal = wipe.kind == Resource::Transition::KindHorizontal;
            std::vector<float> expected;
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    // At half progress a horizontal wipe covers columns 0 to 19 of 40, and a
                    // vertical wipe covers rows 0 to 11 of 24.
                    expected.push_back(horizontal ? (x < w / 2 ? 1.0f : 0.0f) : (y < h / 2 ? 1.0f : 0.0f));
                }
            }
            expectAlpha(half, expected, name);
            expectAlpha(end, all, name + " at 1");
            break;
        }
        default:
            // A shape grows from the middle; the circle and the diamond leave the corners open.
            EXPECT_GT(half[(h / 2) * w + w / 2], 0.99f) << name;
            // Only entries 0 and 1 are checked for open corners.
            if (kind < 2) {
                EXPECT_LT(half[0], 0.01f) << name;
                EXPECT_LT(half[w * h - 1], 0.01f) << name;
            }
            EXPECT_GT(end[(h / 2) * w + w / 2], 0.99f) << name;
            // The middle row must be more covered at progress 1 than at 0.5.
            EXPECT_GT(coveredRun(end, w, h, true, h / 2), coveredRun(half, w, h, true, h / 2)) << name;
            break;
        }
    }
    // Blurred, a shape keeps the mask's size and softens its edge.
    const std::vector<float> soft = maskAlpha(entry(0), w, h, 0.5f, 4, false);
    const std::vector<float> sharp = maskAlpha(entry(0), w, h, 0.5f, 0, false);
    EXPECT_NEAR(coveredRun(soft, w, h, true, h / 2), coveredRun(sharp, w, h, true, h / 2), 3.0f);
    // The sharp mask is about 40 × 0.7071 ≈ 28.3 columns wide, with edges near x = 5.9 and 34.1.
    // Column 5, centred at 5.5, lies just outside the sharp edge, so only the blur gives it
    // partial alpha.
    EXPECT_GT(soft[(h / 2) * w + 5], 0.01f);
    EXPECT_LT(soft[(h / 2) * w + 5], 0.99f);
}

TEST_F(TransitionTest, WithoutTheClipEffectsTheClockWipeReportsTheMissingEffect)
{
    // This inner install replaces the fixture's one for the rest of the test.
    const System::SeamInstall<const Resource::TransitionEffects*> noEffects(Resource::TransitionEffects::seam(),
                                                                            nullptr);
    const auto lock = service().context->lock();
    EXPECT_NE(
        errorText([&] { Resource::createWipeMask(entry(2), 8, 8, 0.5f, 0, true); }).find("default effect not found"),
        std::string::npos);
    // A zero width yields no mask rather than an error.
    EXPECT_EQ(Resource::createWipeMask(entry(0), 0, 8, 0.5f, 0, true), nullptr);
}

TEST_F(TransitionTest, AnImageWipeIsTransparentAtTheStartAndOpaqueAtTheEnd)
{
    const FakeMediaCaches caches;
    const Resource::PathList paths;
    // The seven built-in wipes plus the three image paths make ten entries. Indices 7 and 8 are
    // tested as readable images, and index 9 as unreadable.
    const Resource::TransitionList list(paths, {L"C:\\big.fake", L"C:\\bright.fake", L"C:\\missing.fake"});
    ASSERT_EQ(list.size(), 10u);
    for (int index = 7; index < 9; ++index) {
        for (const bool keepAspect : {false, true}) {
            const std::string what = "image " + std::to_string(index) + (keepAspect ? " keeping the aspect" : "");
            // At progress 0 and 1 the result is exact even with a blur of 3 and either aspect
            // setting.
            EXPECT_EQ(maskAlpha(*list.find(index), 12, 6, 0, 3, keepAspect), std::vector<float>(72, 0.0f)) << what;
            EXPECT_EQ(maskAlpha(*list.find(index), 12, 6, 1, 3, keepAspect), std::vector<float>(72, 1.0f)) << what;
        }
    }
    {
        const auto lock = service().context->lock();
        EXPECT_EQ(Resource::createWipeMask(*list.find(9), 12, 6, 0.5f, 0, false), nullptr)
            << "an image that cannot be read";
    }
}

Effect::EffectItem& findTransitionItem(Effect::EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return *item;
        }
    }
    // A missing item name throws, which fails the test.
    throw std::out_of_range("no item");
}

void setTransitionNumber(Effect::EffectBase& effect, const std::wstring& name, double value)
{
    // The dynamic_cast to a reference throws bad_cast if the item is not a number.
    EffectTest::setTrack(dynamic_cast<Effect::EffectItemNumber&>(findTransitionItem(effect, name)), L"移動無し",
                         {value});
}

// A 2-second object at 30 frames a second: frames 30 to 90, 0.4 seconds (12 frames) in and out.
struct ProgressCase {
    // Progress is frames into the ramp divided by its length. Examples: time 33 is 3 of 12 frames
    // in, so 0.25; time 87 is 3 frames before the end at 90, also 0.25. An in of 0.2 is 6 frames,
    // so time 31.5 gives 1.5 / 6 = 0.25.
    double time;
    int frameOffset;
    double in, out;
    bool reverseIn, reverseOut;
    // The progress, and whether the wipe runs backwards.
    float progress;
    bool reversed;
};

// The offset cases show the frame offset is subtracted on the way in: 36 with offset 3 gives 0.25.
// The way out is unaffected: 87 with offset 3 is still 0.25. A zero-length ramp gives progress 1,
// and each reverse flag flips only its own ramp.
const ProgressCase progressCases[] = {
    {30, 0, 0.4, 0.4, false, false, 0, false},     {33, 0, 0.4, 0.4, false, false, 0.25f, false},
    {36, 0, 0.4, 0.4, false, false, 0.5f, false},  {36, 3, 0.4, 0.4, false, false, 0.25f, false},
    {45, 0, 0.4, 0.4, false, false, 1, false},     {42, 0, 0.4, 0.4, false, false, 1, false},
    {87, 0, 0.4, 0.4, false, false, 0.25f, false}, {87, 3, 0.4, 0.4, false, false, 0.25f, false},
    {90, 0, 0.4, 0.4, false, false, 0, false},     {30, 0, 0, 0.4, false, false, 1, false},
    {90, 0, 0.4, 0, false, false, 1, false},       {33, 0, 0.4, 0.4, true, false, 0.25f, true},
    {33, 0, 0.4, 0.4, false, true, 0.25f, false},  {87, 0, 0.4, 0.4, false, true, 0.25f, true},
    {87, 0, 0.4, 0.4, true, false, 0.25f, false},  {31.5, 0, 0.2, 0.4, false, false, 0.25f, false},
};

std::string describeProgress(const ProgressCase& test)
{
    return "time " + std::to_string(test.time) + " offset " + std::to_string(test.frameOffset) + " in " +
           std::to_string(test.in) + " out " + std::to_string(test.out) + (test.reverseIn ? " reverse in" : "") +
           (test.reverseOut ? " reverse out" : "");
}

class TransitionFilterTest : public TransitionTest {
protected:
    Render::RenderContext contextAt(const ProgressCase& test)
    {
        // makeContext takes a whole frame, so time is set afterwards to keep fractional times such
        // as 31.5.
        Render::RenderContext context = EffectTest::makeContext(object, int(test.time));
        context.scene = &scene;
        context.time = test.time;
        context.frameOffset = test.frameOffset;
        return context;
    }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(30, 90);
};

TEST_F(TransitionFilterTest, FadeMultipliesTheObjectsAlphaByTheSmallerRamp)
{
    // The table assumes 30 frames a second, so 0.4 seconds is 12 frames.
    ASSERT_EQ(scene.videoRate, 30);
    Effect::FadeFilter fade;
    for (const ProgressCase& test : progressCases) {
        setTransitionNumber(fade, L"イン", test.in);
        setTransitionNumber(fade, L"アウト", test.out);
        Render::RenderContext context = contextAt(test);
        context.view.alpha = 0.5f;
        const auto lock = service().context->lock();
        auto picture = makeHalfBuffer(2, 2, std::vector<Pixel>(4, Pixel{0.5f, 0.25f, 0, 1}));
        const Media::ResourceBuffer* same = picture.get();
        // Fade returns the same buffer and changes only view.alpha: for example, 0.5 × 0.25 =
        // 0.125 at time 33.
        EXPECT_EQ(fade.filterVideo(context, std::move(picture)).get(), same) << describeProgress(test);
        EXPECT_NEAR(context.view.alpha, 0.5f * test.progress, 1e-6) << describeProgress(test);
    }
}

TEST_F(TransitionFilterTest, WipeMasksThePictureAtItsProgressAndDirection)
{
    auto wipe = std::make_shared<Effect::WipeFilter>();
    auto& kind = dynamic_cast<Effect::EffectItemSelect&>(findTransitionItem(*wipe, L"ワイプの種類"));
    EXPECT_EQ(kind.value, 0);
    EXPECT_TRUE(dynamic_cast<Effect::EffectItemCheck&>(findTransitionItem(*wipe, L"縦横比固定")).value);
    kind.value = 3; // "ワイプ(横)": the covered part is the left progress x width columns.
    setTransitionNumber(*wipe, L"ぼかし", 0);
    const Image picture = BlurReference::testPicture(20, 4);
    for (const ProgressCase& test : progressCases) {
        setTransitionNumber(*wipe, L"イン", test.in);
        setTransitionNumber(*wipe, L"アウト", test.out);
        dynamic_cast<Effect::EffectItemCheck&>(findTransitionItem(*wipe, L"反転(イン)")).value = test.reverseIn;
        dynamic_cast<Effect::EffectItemCheck&>(findTransitionItem(*wipe, L"反転(アウト)")).value = test.reverseOut;
        Render::RenderContext context = contextAt(test);
        const auto lock = service().context->lock();
        auto input = makeHalfBuffer(20, 4, picture.pixels);
        const Media::ResourceBuffer* same = input.get();
        auto result = wipe->filterVideo(context, std::move(input));
        ASSERT_NE(result, nullptr) << describeProgress(test);
        // The wipe masks the buffer it is given and returns that same buffer.
        EXPECT_EQ(result.get(), same) << describeProgress(test);
        // Reversed, the mask of 1 - progress is inverted: the right progress x width columns.
        const float edge = 20 * (test.reversed ? 1 - test.progress : test.progress);
        const Image expected = ClipReference::masked(picture, [&](double qx, double) {
            // qx + 10 is compared in columns of the 20-wide picture, counted from its left edge.
            const bool covered = qx + 10 < edge;
            return test.reversed != covered ? 1.0 : 0.0;
        });
        expectImage(BlurReference::read(service(), *result), expected, 0.002f, describeProgress(test));
    }
}

} // namespace
