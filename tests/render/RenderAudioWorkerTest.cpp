/*
 * Drives a RenderAudioWorker over a scene built through an EditService and checks the samples it
 * delivers. Sound objects pair a ramp input, whose sample values equal their scene positions, with
 * an output that adds into the mix, so every expected value is a plain sample number. Both effects
 * log their calls into a shared CallLog. The fixture installs the lookup seam before any request
 * reaches the worker, and destroys the worker before removing the seam. render and block turn the
 * worker's callbacks into futures, so each test reads its results synchronously.
 */
#include "render/RenderAudioWorker.h"
#include "system/Seam.h"

#include "edit/EditService.h"
#include "effect/EffectTestSupport.h"
#include "effect/builtin/GroupAudioControl.h"
#include "event/EventService.h"
#include "render/RenderTestEffects.h"
#include "render/context/AudioRenderContext.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

using Render::AudioRenderContext;
using Render::RenderAudioWorker;
using Render::RenderTaskType;
using RenderTest::CallLog;

namespace {

// Gives sample i of a frame the value of its position in the scene: frame start + i (left) and
// its negative (right).
class WorkerRampInput : public Effect::EffectBase {
public:
    explicit WorkerRampInput(CallLog& log) : EffectBase(L"test-ramp", KindInput, MediaAudio), log_(log) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Builds a stereo buffer of exactly sampleCount samples. With a sampleCount of 0 the loop does
    // nothing and an empty buffer is returned.
    AudioPtr inputAudio(AudioRenderContext& context) override
    {
        // Each call adds one log entry, so a render that reaches the output adds two;
        // FramesMixTheirOwnSampleRange relies on that count.
        log_.add("input@" + std::to_string(context.frame) + " offset " + std::to_string(context.sampleOffset));
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        buffer->allocate(uint32_t(context.sampleCount), 2);
        for (int i = 0; i < context.sampleCount; ++i) {
            buffer->channel(0)[i] = float(context.frameStartSample + i);
            buffer->channel(1)[i] = -float(context.frameStartSample + i);
        }
        return buffer;
    }

private:
    CallLog& log_;
};

// Adds the buffer into the target.
class WorkerMixOutput : public Effect::EffectBase {
public:
    explicit WorkerMixOutput(CallLog& log) : EffectBase(L"test-mix", KindOutput, MediaAudio), log_(log) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputAudio(AudioRenderContext& context, ::Media::AudioBuffer* target, AudioPtr buffer) override
    {
        log_.add("output@" + std::to_string(context.frame));
        // The audio outputs scale by their audio group control's gains, as the built-in one does.
        Effect::AudioGains gains;
        // The gains stay at their defaults unless the context names a group audio control and
        // carries control states that hold gains for it.
        if (context.groupAudioControl && context.view.controlStates) {
            gains = context.view.controlStates->findGains(context.groupAudioControl.get()).value_or(gains);
        }
        // The loop is bounded by the shorter buffer, so neither buffer is read or written past its
        // end.
        for (uint32_t i = 0; i < std::min(buffer->sampleCount, target->sampleCount); ++i) {
            target->channel(0)[i] += buffer->channel(0)[i] * context.volumeLeft * gains.left;
            target->channel(1)[i] += buffer->channel(1)[i] * context.volumeRight * gains.right;
        }
    }

private:
    CallLog& log_;
};

class RenderAudioWorkerTest : public testing::Test {
protected:
    // The worker member is already built here, but no render has been requested yet, so the seam
    // is in place before any render runs.
    RenderAudioWorkerTest() { lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup); }
    // Members are destroyed in reverse order, which would remove the seam first. Resetting the
    // worker explicitly stops it while the lookup is still installed.
    ~RenderAudioWorkerTest() override
    {
        worker.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit.getCurrentScene(); }

    void setRates(int audioRate, int videoRate, int videoScale)
    {
        scene().audioRate = audioRate;
        scene().videoRate = videoRate;
        scene().videoScale = videoScale;
    }

    // An object from frame start to frame end whose ramp samples are mixed at full volume, unless
    // a group control covers its layer.
    void placeSound(int layer, int start, int end)
    {
        auto object = scene().addObject(layer, start, end);
        object->effects.push_back(std::make_shared<WorkerRampInput>(log));
        object->effects.push_back(std::make_shared<WorkerMixOutput>(log));
        scene().updateLayerObjects();
    }

    // A group audio control over frames 0..99, with volume and pan set as single-value tracks. In
    // AudioGroupsScaleTheSoundsOfTheirRangeAndNest, a range of 1 covers only the next layer down,
    // while 0 reaches every layer below.
    void placeGroup(int layer, double volume, double pan, int range)
    {
        auto object = scene().addObject(layer, 0, 99);
        auto group = std::make_shared<Effect::GroupAudioControl>();
        EffectTest::setTrack(group->volume, L"移動無し", {volume});
        EffectTest::setTrack(group->pan, L"移動無し", {pan});
        group->layerRange.value = range;
        object->hasLayerRange = true;
        object->effects.push_back(group);
        scene().updateLayerObjects();
    }

    // One delivered frame: its number and both channels, copied out of the worker's buffer inside
    // the completion.
    struct Mixed {
        int frame = -1;
        std::vector<float> left;
        std::vector<float> right;
    };

    // Requests a one-shot render and blocks on a promise that the completion fills. A completion
    // that never arrives is reported after 30 seconds.
    Mixed render(int frame)
    {
        std::promise<Mixed> done;
        worker->requestRenderingAudio(RenderTaskType::OneShot, frame, [&done](int number, Media::AudioBuffer& audio) {
            done.set_value({number, std::vector<float>(audio.channel(0), audio.channel(0) + audio.sampleCount),
                            std::vector<float>(audio.channel(1), audio.channel(1) + audio.sampleCount)});
        });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    // Same pattern for a scene audio block. At 1000 Hz, index 0 holds samples 0..999 and index 1
    // holds samples 1000..1999.
    std::shared_ptr<Media::AudioBlockBuffer> block(int index)
    {
        std::promise<std::shared_ptr<Media::AudioBlockBuffer>> done;
        worker->createSceneAudioBlock(scene(), index, [&done](const auto& result) { done.set_value(result); });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    RenderTest::NoEffectLookup lookup;
    Event::EventService events;
    Edit::EditService edit{events};
    CallLog log;
    std::unique_ptr<RenderAudioWorker> worker = std::make_unique<RenderAudioWorker>(edit);
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(RenderAudioWorkerTest, FramesMixTheirOwnSampleRange)
{
    struct Case {
        int audioRate, videoRate, videoScale, frame;
        int64_t first;
        int count;
    };
    // Each case gives rates, frame, first sample and count. At 48000 Hz and 30 fps, frame 10
    // starts at 10 × 1600 = 16000 and holds 1600 samples. At 44100 Hz and 30000/1001 fps a frame
    // is 1471.47 samples: frame 1 runs from round(1471.47) = 1471 to round(2942.94) = 2943, which
    // is 1472 samples, and frame 2 runs to round(4414.41) = 4414, which is 1471.
    const Case cases[] = {
        {48000, 30, 1, 10, 16000, 1600},
        {44100, 30000, 1001, 1, 1471, 1472},
        {44100, 30000, 1001, 2, 2943, 1471},
        // A rate that gives some frames no sample: an empty buffer, nothing output.
        {10, 30, 1, 0, 0, 0},
        {10, 30, 1, 1, 0, 1},
    };
    placeSound(0, 0, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audioRate) + " " + std::to_string(c.videoRate) + " frame " +
                     std::to_string(c.frame));
        // The rates change between cases on the same object. At 10 Hz and 30 fps, frame 0 spans
        // round(0) to round(0.33), no samples, and frame 1 spans 0 to round(0.67) = 1, one sample.
        setRates(c.audioRate, c.videoRate, c.videoScale);
        const size_t outputsBefore = log.entries().size();
        const Mixed mixed = render(c.frame);
        EXPECT_EQ(mixed.frame, c.frame);
        ASSERT_EQ(mixed.left.size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(mixed.left[size_t(i)], float(c.first + i));
            EXPECT_EQ(mixed.right[size_t(i)], -float(c.first + i));
        }
        // The input logs once per render, so a second new entry can only come from the output;
        // more than one new entry means something was mixed.
        const bool output = log.entries().size() > outputsBefore + 1;
        EXPECT_EQ(output, c.count != 0);
    }
}

TEST_F(RenderAudioWorkerTest, AudioGroupsScaleTheSoundsOfTheirRangeAndNest)
{
    // 300 Hz at 30 fps gives 10 samples per frame, so frame 1 carries ramp values 10 to 19.
    setRates(300, 30, 1);
    // Layer 0 halves everything below; layer 2 pans its one layer right, inside the first.
    placeGroup(0, 50, 0, 0);
    placeSound(1, 0, 99);
    placeGroup(2, 100, 50, 1);
    placeSound(3, 0, 99);
    placeSound(4, 0, 99);
    const Mixed mixed = render(1);
    ASSERT_EQ(mixed.left.size(), 10u);
    // Layers 1 and 4 get (0.5, 0.5), layer 3 (0.5 x 0.5, 0.5 x 1).
    for (size_t i = 0; i < mixed.left.size(); ++i) {
        const float sample = float(10 + i);
        // Left sums 0.5 (layer 1), 0.5 × 0.5 (layer 3) and 0.5 (layer 4). Right sums 0.5, 0.5 × 1
        // and 0.5. The layer 2 group, panned to 50, halves layer 3's left and leaves its right
        // whole.
        EXPECT_FLOAT_EQ(mixed.left[i], sample * (0.5f + 0.25f + 0.5f)) << i;
        EXPECT_FLOAT_EQ(mixed.right[i], -sample * (0.5f + 0.5f + 0.5f)) << i;
    }
}

TEST_F(RenderAudioWorkerTest, SampleOffsetsCountFromTheObjectsStart)
{
    setRates(48000, 30, 1);
    placeSound(0, 5, 99);
    // The object starts at frame 5, so frame 8 is 3 frames in: 3 × 1600 = 4800 samples at 48000 Hz
    // and 30 fps.
    render(8);
    EXPECT_EQ(log.entries().front(), "input@8 offset 4800");
}

TEST_F(RenderAudioWorkerTest, SceneBlocksStartMidFrameAndEndWithTheScene)
{
    // 1000 samples a second at 29.97 frames: block 1 starts inside frame 29 (samples 968..1000).
    setRates(1000, 30000, 1001);
    placeSound(0, 0, 40);
    // Block 0 holds ramp value j at index j, since the object starts at frame 0.
    const auto first = block(0);
    ASSERT_EQ(first->sampleCount, 1000u);
    for (uint32_t j = 0; j < 1000; ++j) {
        ASSERT_EQ(first->channel(0)[j], float(j)) << j;
    }
    const auto second = block(1);
    ASSERT_EQ(second->sampleCount, 1000u);
    // The scene ends with frame 40, whose last sample is 1367.
    const int64_t end = AudioRenderContext::frameSample(scene(), 41);
    ASSERT_EQ(end, 1368);
    for (uint32_t j = 0; j < 1000; ++j) {
        const float expected = 1000 + j < end ? float(1000 + j) : 0.0f;
        ASSERT_EQ(second->channel(0)[j], expected) << j;
        ASSERT_EQ(second->channel(1)[j], -expected) << j;
    }
}

TEST_F(RenderAudioWorkerTest, PreInputAudioIsWalkedOnTheCallerAndSignalled)
{
    setRates(48000, 60, 1);
    placeSound(0, 0, 99);
    // Held off by a busy frame worker, a queued pre-input request would never be done here.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // A task that blocks until the gate opens, keeping the frame worker busy for the whole request
    // below.
    worker->getFrameWorker().addTask(3, [opened] { opened.wait(); });
    // With the frame worker held, this buffer can only be filled if the request is served on this
    // thread.
    const auto buffer = worker->requestPreInputAudio(scene(), 3);
    buffer->wait();
    // 48000 Hz at 60 fps is 800 samples per frame, so frame 3 runs from 2400 to 2400 + 799 = 3199.
    ASSERT_EQ(buffer->sampleCount, 800u);
    EXPECT_EQ(buffer->channel(0)[0], 2400.0f);
    EXPECT_EQ(buffer->channel(1)[799], -3199.0f);
    // Opening the gate lets the blocked task end before the fixture destroys the worker.
    gate.set_value();
}

TEST_F(RenderAudioWorkerTest, APreInputRequestAfterTheWorkerStoppedIsStillSignalled)
{
    setRates(48000, 60, 1);
    placeSound(0, 0, 99);
    // The worker is stopped before the request is made.
    worker->stop();
    const auto buffer = worker->requestPreInputAudio(scene(), 3);
    // A wait that never ended would hang the suite: wait on a thread with a time limit.
    auto waited = std::async(std::launch::async, [buffer] { buffer->wait(); });
    const bool ended = waited.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended) {
        // Setting done ends the thread's wait, so the future can be destroyed.
        buffer->done.set();
    }
    EXPECT_TRUE(ended) << "the wait for a stopped worker's audio did not end";
}

TEST_F(RenderAudioWorkerTest, AFailingObjectDropsTheFrameWithALogLine)
{
    setRates(48000, 30, 1);
    // The object covers frames 0..9, and its input falls through to the base implementation, which
    // throws.
    auto object = scene().addObject(0, 0, 9);
    // The base effect produces nothing of its own: "not implement." is thrown.
    struct Silent : Effect::EffectBase {
        Silent() : EffectBase(L"test-silent", KindInput, MediaAudio) {}
        std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    };
    object->effects.push_back(std::make_shared<Silent>());
    object->effects.push_back(std::make_shared<WorkerMixOutput>(log));
    scene().updateLayerObjects();
    Support::LogCapture capture;
    bool delivered = false;
    // Frame 0 hits the failing object, so this completion must never run.
    worker->requestRenderingAudio(RenderTaskType::OneShot, 0, [&](int, Media::AudioBuffer&) { delivered = true; });
    // Frame 20 lies past the object and completes. Its render is the point after which frame 0's
    // request is judged.
    render(20);
    EXPECT_FALSE(delivered);
    // The error line carries the thrown exception's message.
    ASSERT_FALSE(capture.of("ERROR").empty());
    EXPECT_NE(capture.of("ERROR")[0].find("not implement."), std::string::npos);
}

} // namespace
