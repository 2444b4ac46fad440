/*
 * Tests how the output effects mix a source block into a target buffer. The cases cover volume and
 * pan gains, mono and stereo on either side, unequal lengths, gains already in the context, and
 * gains from an enclosing group audio control. A final test builds a scene with a group control
 * layer and a sound layer and renders it through RenderAudioWorker. That test checks that the
 * gains multiply along the path from input effect to output mix.
 */
#include "effect/builtin/AudioOutputs.h"

#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "effect/ControlStates.h"
#include "effect/EffectTestSupport.h"
#include "effect/builtin/GroupAudioControl.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/context/AudioRenderContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using EffectTest::makeObject;
using EffectTest::setTrack;

namespace {

// Sample i holds value × (i + 1), so each expected sample can be worked out from its index.
// Channel 1 is written only for stereo buffers.
std::unique_ptr<Media::AudioBuffer> makeBuffer(uint32_t samples, int channels, float left, float right)
{
    auto buffer = std::make_unique<Media::AudioBuffer>();
    buffer->allocate(samples, channels);
    for (uint32_t i = 0; i < samples; ++i) {
        buffer->channel(0)[i] = left * float(i + 1);
        if (channels == 2) {
            buffer->channel(1)[i] = right * float(i + 1);
        }
    }
    return buffer;
}

Render::AudioRenderContext audioContext(const std::shared_ptr<Edit::Object>& object)
{
    Render::AudioRenderContext context;
    // The base context is taken at frame 0, which lies inside the 0..100 objects these tests use.
    static_cast<Render::RenderContext&>(context) = EffectTest::makeContext(object, 0);
    return context;
}

TEST(AudioOutputTest, VolumeAndPanScaleTheMixedChannels)
{
    // The source is (i + 1, -(i + 1)) per channel; the target starts at 0.5 on both channels.
    struct Case {
        double volume, pan;
        int sourceChannels, targetChannels;
        float left, right;
    };
    // The target starts at 0.5, so the expected values show that output adds into it instead of
    // overwriting. For the mono target at pan 50, the left gain is 0.5 and the right gain is 1, so
    // the sum is 0.5 × 1 + 1 × (-1) = -0.5 on top of 0.5. The mono source feeds its single
    // channel, valued +1 per step, to both sides.
    const Case cases[] = {
        {100, 0, 2, 2, 1, -1},
        {50, 0, 2, 2, 0.5f, -0.5f},
        {250, 0, 2, 2, 2.5f, -2.5f},
        {0, 0, 2, 2, 0, 0},
        {100, 100, 2, 2, 0, -1},
        {100, -100, 2, 2, 1, 0},
        {100, 40, 2, 2, 0.6f, -1},
        {200, -25, 2, 2, 2, -1.5f},
        // A mono source feeds both channels with their own gains.
        {100, 50, 1, 2, 0.5f, 1},
        // A mono target takes both channels of a stereo source, each with its gain.
        {100, 50, 2, 1, 0.5f - 1, 0.5f - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan << " " << c.sourceChannels << "→"
                                        << c.targetChannels);
        Effect::AudioOutput output;
        auto object = makeObject(0, 100);
        // Sets each item to a track holding one value, so the volume and pan are the same at every
        // frame.
        setTrack(*static_cast<Effect::EffectItemNumber*>(output.items[0]), L"移動無し", {c.volume});
        setTrack(*static_cast<Effect::EffectItemNumber*>(output.items[1]), L"移動無し", {c.pan});
        Render::AudioRenderContext context = audioContext(object);
        auto target = std::make_unique<Media::AudioBuffer>();
        target->allocate(5, c.targetChannels);
        std::fill_n(target->channel(0), 5, 0.5f);
        std::fill_n(target->channel(1), 5, 0.5f);
        output.outputAudio(context, target.get(), makeBuffer(5, c.sourceChannels, 1, -1));
        for (uint32_t i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(target->channel(0)[i], 0.5f + c.left * float(i + 1)) << i;
            if (c.targetChannels == 2) {
                EXPECT_FLOAT_EQ(target->channel(1)[i], 0.5f + c.right * float(i + 1)) << i;
            }
        }
    }
}

TEST(AudioOutputTest, OnlyTheShorterLengthIsMixed)
{
    // Only min(source, target) samples are mixed, and the cleared tail stays 0. A zero-length
    // source leaves the whole target at zero.
    for (const auto& [sourceLength, targetLength] : {std::pair{3u, 10u}, {10u, 3u}, {0u, 4u}, {9u, 9u}}) {
        Effect::MovieOutput output;
        auto object = makeObject(0, 100);
        Render::AudioRenderContext context = audioContext(object);
        auto target = std::make_unique<Media::AudioBuffer>();
        target->allocate(targetLength, 2);
        target->clear();
        output.outputAudio(context, target.get(), makeBuffer(sourceLength, 2, 1, 2));
        for (uint32_t i = 0; i < targetLength; ++i) {
            const float expected = i < sourceLength ? float(i + 1) : 0.0f;
            EXPECT_EQ(target->channel(0)[i], expected) << sourceLength << " " << i;
            EXPECT_EQ(target->channel(1)[i], 2 * expected) << sourceLength << " " << i;
        }
    }
}

TEST(AudioOutputTest, MovieOutputScalesBothChannelsAndKeepsTheContextGains)
{
    Effect::MovieOutput output;
    auto object = makeObject(0, 100);
    ASSERT_EQ(output.media, Effect::EffectBase::MediaVideoAudio);
    // The volume item is taken as the last item, and the name check guards that assumption.
    auto* volume = static_cast<Effect::EffectItemNumber*>(output.items.back());
    ASSERT_EQ(std::wstring(volume->name), L"音量");
    setTrack(*volume, L"移動無し", {50});
    Render::AudioRenderContext context = audioContext(object);
    context.volumeLeft = 0.5f;
    context.volumeRight = 2.0f;
    auto target = makeBuffer(4, 2, 0, 0);
    output.outputAudio(context, target.get(), makeBuffer(4, 2, 1, 1));
    // The item's 50 % multiplies the context gains: 0.5 × 0.5 = 0.25 and 2 × 0.5 = 1. Sample 3
    // holds 4.
    EXPECT_FLOAT_EQ(target->channel(0)[3], 4 * 0.25f);
    EXPECT_FLOAT_EQ(target->channel(1)[3], 4 * 1.0f);
}

TEST(AudioOutputTest, TheEnclosingGroupControlsGainsApply)
{
    auto group = makeObject(0, 100);
    auto object = makeObject(0, 100);
    Render::AudioRenderContext context = audioContext(object);
    context.groupAudioControl = group;
    context.view.controlStates = std::make_shared<Effect::ControlStates>();
    // The first two gains are the group's left and right factors. Sample 1 holds 2, so the
    // expected values are 2 × 0.5 = 1 and 2 × 0.25 = 0.5.
    context.view.controlStates->setGains(group.get(), {0.5f, 0.25f, -1});
    auto target = makeBuffer(2, 2, 0, 0);
    Effect::OutputAudioEffect::outputAudioBlock(context, target.get(), *makeBuffer(2, 2, 1, 1));
    EXPECT_FLOAT_EQ(target->channel(0)[1], 1.0f);
    EXPECT_FLOAT_EQ(target->channel(1)[1], 0.5f);
    // A null target is no mix.
    Effect::OutputAudioEffect::outputAudioBlock(context, nullptr, *makeBuffer(2, 2, 1, 1));
}

// Gives every sample the value 1 on both channels.
class OnesInput : public Effect::EffectBase {
public:
    // An input effect that returns context.sampleCount samples of 1 on both channels. This makes
    // the mixed result equal the product of the gains along the path.
    OnesInput() : EffectBase(L"test-ones", KindInput, MediaAudio) {}
    // Returns no clone, since the worker test uses this instance directly.
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    AudioPtr inputAudio(Render::AudioRenderContext& context) override
    {
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        buffer->allocate(uint32_t(context.sampleCount), 2);
        std::fill_n(buffer->channel(0), context.sampleCount, 1.0f);
        std::fill_n(buffer->channel(1), context.sampleCount, 1.0f);
        return buffer;
    }
};

// Answers every lookup with nullptr. While installed, the render path finds no effect by name and
// no output effect for any effect.
class NoLookup : public Edit::EffectLookup {
public:
    const Effect::EffectBase* findEffect(std::wstring_view) const override { return nullptr; }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase&) const override { return nullptr; }
};

TEST(AudioOutputTest, TheAudioWorkerMixesThroughGroupAndOutputGains)
{
    NoLookup lookup;
    // The lookup stays installed for the whole scope. The inner block makes the edit service and
    // worker end before it is removed.
    const System::SeamInstall<const Edit::EffectLookup*> lookupInstalled(Edit::EffectLookup::seam(), &lookup);
    {
        Event::EventService events;
        Edit::EditService edit{events};
        Edit::Scene& scene = *edit.getCurrentScene();
        scene.audioRate = 48000;
        scene.videoRate = 30;
        scene.videoScale = 1;
        // Layer 0: audio group control at 50 % panned 50 right (gains 0.25, 0.5); layer 1 the
        // sound at 200 % panned 50 left (gains 2, 1).
        auto groupObject = scene.addObject(0, 0, 99);
        auto group = std::make_shared<Effect::GroupAudioControl>();
        setTrack(group->volume, L"移動無し", {50});
        setTrack(group->pan, L"移動無し", {50});
        groupObject->effects.push_back(group);
        auto sound = scene.addObject(1, 0, 99);
        auto output = std::make_shared<Effect::AudioOutput>();
        setTrack(*static_cast<Effect::EffectItemNumber*>(output->items[0]), L"移動無し", {200});
        setTrack(*static_cast<Effect::EffectItemNumber*>(output->items[1]), L"移動無し", {-50});
        sound->effects.push_back(std::make_shared<OnesInput>());
        sound->effects.push_back(output);
        // Layers are refreshed after every effect is attached, so the worker sees both objects
        // with their effects.
        scene.updateLayerObjects();

        Render::RenderAudioWorker worker(edit);
        std::promise<std::pair<float, float>> done;
        // The callback records the left channel's last sample and the right channel's first
        // sample. Expected left: 1 × 2 × 0.25 = 0.5. Expected right: 1 × 1 × 0.5 = 0.5.
        worker.requestRenderingAudio(Render::RenderTaskType::OneShot, 3, [&done](int, Media::AudioBuffer& audio) {
            done.set_value({audio.channel(0)[audio.sampleCount - 1], audio.channel(1)[0]});
        });
        auto future = done.get_future();
        // The 30-second bound turns a worker that never calls back into a test failure instead of
        // a hang.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const auto [left, right] = future.get();
        EXPECT_FLOAT_EQ(left, 0.5f);
        EXPECT_FLOAT_EQ(right, 0.5f);
    }
}

} // namespace
