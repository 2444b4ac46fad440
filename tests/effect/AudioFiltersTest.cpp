/*
 * Tests the three built-in audio filters (volume with pan, fade, mono mix) in a 10 fps scene whose
 * object spans frames 10 to 40. The fixture builds an audio context for a frame, wraps sample
 * vectors in a buffer, reads a channel back and sets a numeric item. Volume and pan are checked as
 * gains left in the context while the samples pass through unchanged. Fades are checked as ramps
 * that multiply the samples, and mono as one weighted sum written to every channel.
 */
#include "EffectTestSupport.h"

#include "edit/Scene.h"
#include "effect/builtin/AudioFilters.h"
#include "media/AudioBuffer.h"
#include "render/context/AudioRenderContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 10 fps; the object runs from frame 10 to frame 40 (3 s between its first and last frame).
class AudioFiltersTest : public ::testing::Test {
protected:
    AudioFiltersTest()
    {
        scene.videoRate = 10;
        scene.videoScale = 1;
    }

    Render::AudioRenderContext at(double frame)
    {
        Render::AudioRenderContext context;
        // The base part is copied in first, and time and scene are written after it, so the base
        // copy cannot replace them. The filters therefore see the fractional frame and this
        // fixture's scene.
        static_cast<Render::RenderContext&>(context) = EffectTest::makeContext(object, static_cast<int>(frame));
        // makeContext receives the frame truncated to an int, while time keeps the fraction.
        context.time = frame;
        context.scene = &scene;
        return context;
    }

    static Effect::EffectBase::AudioPtr block(const std::vector<float>& left, const std::vector<float>& right)
    {
        auto buffer = std::make_unique<Media::AudioBuffer>();
        // An empty right vector makes a one-channel block. The sample count comes from left, so
        // right must not be longer than left.
        buffer->allocate(static_cast<uint32_t>(left.size()), right.empty() ? 1 : 2);
        std::copy(left.begin(), left.end(), buffer->channel(0));
        if (!right.empty()) {
            std::copy(right.begin(), right.end(), buffer->channel(1));
        }
        return buffer;
    }

    static std::vector<float> plane(const Effect::EffectBase::AudioPtr& buffer, int k)
    {
        // Copies sampleCount samples of channel k, so samples can be compared as a whole vector.
        return std::vector<float>(buffer->channel(k), buffer->channel(k) + buffer->sampleCount);
    }

    static void set(Effect::EffectBase& effect, int item, double value)
    {
        // Each item touched here must be an EffectItemNumber. Index 0 is volume, fade-in or ratio,
        // and index 1 is pan or fade-out.
        effect.items[item]->to<Effect::EffectItemNumber>().setValue(value, 0);
    }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object = EffectTest::makeObject(10, 40);
};

} // namespace

TEST_F(AudioFiltersTest, NewFiltersCarryTheirDefaults)
{
    const Effect::AudioVolume volume;
    const Effect::AudioFadeFilter fade;
    const Effect::AudioMonoFilter mono;
    const auto value = [](const Effect::EffectBase& effect, int k) {
        return effect.items[k]->to<Effect::EffectItemNumber>().getKeyValue(0);
    };
    EXPECT_EQ(volume.items[0]->name, L"音量");
    EXPECT_EQ(value(volume, 0), 100.0);
    EXPECT_EQ(volume.items[1]->name, L"左右");
    EXPECT_EQ(value(volume, 1), 0.0);
    EXPECT_EQ(fade.items[0]->name, L"イン");
    EXPECT_DOUBLE_EQ(value(fade, 0), 0.5);
    EXPECT_EQ(fade.items[1]->name, L"アウト");
    EXPECT_DOUBLE_EQ(value(fade, 1), 0.5);
    EXPECT_EQ(mono.items[0]->name, L"比率");
    for (const Effect::EffectBase* effect : std::vector<const Effect::EffectBase*>{&volume, &fade, &mono}) {
        EXPECT_EQ(effect->kind, Effect::EffectBase::KindFilter);
        EXPECT_EQ(effect->media, Effect::EffectBase::MediaAudio);
        EXPECT_EQ(std::wstring(effect->category), L"音声効果");
        EXPECT_FALSE(effect->items[0]->notifyChange);
    }
}

TEST_F(AudioFiltersTest, VolumeAndPanScaleTheGainsOnly)
{
    struct Case {
        double volume, pan;
        float left, right;
    };
    // Volume scales both gains by volume / 100, and pan attenuates the opposite side by |pan| /
    // 100. Example: 200 and 50 give left 2 × 0.5 = 1 and right 2. Also, 100 and -25 give right 1 ×
    // 0.75 = 0.75.
    const Case cases[] = {{100, 0, 1, 1},  {50, 0, 0.5f, 0.5f},  {0, 0, 0, 0},
                          {200, 50, 1, 2}, {100, -25, 1, 0.75f}, {100, -100, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " " + std::to_string(c.pan));
        Effect::AudioVolume volume;
        set(volume, 0, c.volume);
        set(volume, 1, c.pan);
        auto context = at(12);
        // The samples come out as they went in; only the context's gains change.
        const auto out = volume.filterAudio(context, block({0.5f, -0.5f}, {0.25f, 1.0f}));
        EXPECT_FLOAT_EQ(context.volumeLeft, c.left);
        EXPECT_FLOAT_EQ(context.volumeRight, c.right);
        EXPECT_EQ(plane(out, 0), (std::vector<float>{0.5f, -0.5f}));
        EXPECT_EQ(plane(out, 1), (std::vector<float>{0.25f, 1.0f}));
    }
    // Two volume filters compose by multiplication.
    Effect::AudioVolume half;
    set(half, 0, 50);
    auto context = at(12);
    auto once = half.filterAudio(context, block({1}, {1}));
    // The second pass multiplies the gain the first one left, giving 0.5 × 0.5 = 0.25 rather than
    // resetting it to 0.5.
    half.filterAudio(context, std::move(once));
    EXPECT_FLOAT_EQ(context.volumeLeft, 0.25f);
}

TEST_F(AudioFiltersTest, FadesRampOverTheBlockAtTheObjectsEnds)
{
    struct Case {
        double in, out, frame;
        // Gains at the block's start and end.
        float first, last;
    };
    // Fade lengths are in seconds, so 1.0 is 10 frames here. For the 3 s fades on a 3 s object at
    // frame 20, the in ramp gives 10/30 and the out ramp 20/30, and the smaller value 1/3 wins. At
    // frame 30 the out ramp gives 10/30, falling to 0.9/3 = 0.3 one frame later.
    const Case cases[] = {
        // The first frame starts at 0 and rises by one frame over the fade.
        {1.0, 0, 10, 0.0f, 0.1f},
        {1.0, 0, 15, 0.5f, 0.6f},
        {1.0, 0, 25, 1.0f, 1.0f},
        // The last frame of the object ends at 0.
        {0, 1.0, 40, 0.0f, 0.0f},
        {0, 1.0, 39, 0.1f, 0.0f},
        {0, 1.0, 35, 0.5f, 0.4f},
        // A short object takes the smaller ramp at every point.
        {3.0, 3.0, 20, 1.0f / 3.0f, 1.1f / 3.0f},
        {3.0, 3.0, 30, 1.0f / 3.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("in " + std::to_string(c.in) + " out " + std::to_string(c.out) + " frame " +
                     std::to_string(c.frame));
        Effect::AudioFadeFilter fade;
        set(fade, 0, c.in);
        set(fade, 1, c.out);
        auto context = at(c.frame);
        const std::vector<float> ones(4, 1.0f);
        const auto out = fade.filterAudio(context, block(ones, ones));
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 4; ++i) {
                // The block spans one frame, so sample i of 4 lies i/4 of the way from first to
                // last, and last itself is never reached. At frame 15 this gives 0.5, 0.525, 0.55,
                // 0.575.
                EXPECT_NEAR(plane(out, k)[i], c.first + (c.last - c.first) * i / 4.0f, 1e-6) << k << ":" << i;
            }
        }
    }
    // A one-channel block is faded once.
    Effect::AudioFadeFilter fade;
    auto context = at(15);
    set(fade, 0, 1.0);
    set(fade, 1, 0.0);
    // At frame 15 the first sample is 0.5, so the gain is applied once and not per assumed
    // channel.
    const auto mono = fade.filterAudio(context, block({1, 1}, {}));
    EXPECT_NEAR(plane(mono, 0)[0], 0.5f, 1e-6);
}

TEST_F(AudioFiltersTest, MonoWritesOneWeightedSumToBothChannels)
{
    struct Case {
        double ratio;
        float mixed;
    };
    // left 0.5, right 0.25
    const Case cases[] = {{0, 0.75f}, {-100, 0.5f}, {100, 0.25f}, {50, 0.5f}, {-50, 0.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        Effect::AudioMonoFilter mono;
        set(mono, 0, c.ratio);
        auto context = at(12);
        const auto out = mono.filterAudio(context, block({0.5f}, {0.25f}));
        EXPECT_FLOAT_EQ(plane(out, 0)[0], c.mixed);
        EXPECT_FLOAT_EQ(plane(out, 1)[0], c.mixed);
    }
    // One plane mixed with itself: at 0 the samples double.
    Effect::AudioMonoFilter mono;
    auto context = at(12);
    // With one plane, both sides of the sum read the same samples, so 0.25 becomes 0.5.
    const auto out = mono.filterAudio(context, block({0.25f, -0.5f}, {}));
    EXPECT_EQ(plane(out, 0), (std::vector<float>{0.5f, -1.0f}));
}
