// The sound the media inputs put in their object's buffer, read through the real WAV reader and
// the audio cache.
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "effect/movement/MovementCatalog.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "plugin/input/InputService.h"
#include "render/context/AudioRenderContext.h"
#include "support/MediaFileWriter.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One second of source at 8000 Hz fills exactly 25 frames at 25 fps.
constexpr int sampleRate = 8000;
// 25 fps: 320 samples a frame.
constexpr int samplesPerFrame = 320;
constexpr int sourceSamples = 8000;

// Mono 16-bit, sample n holding n.
std::string makeRampWave()
{
    TestMedia::Bytes data;
    for (int n = 0; n < sourceSamples; ++n) {
        // Sample n holds n, so every value read back tells its source position.
        TestMedia::putLe16(data, static_cast<uint32_t>(n));
    }
    return TestMedia::toString(TestMedia::makeWave({1, 1, sampleRate, 0, 0, 16, {}}, data));
}

float rampAt(int n)
{
    // The 16-bit to float scale is 1 / 32768, so sample 320 reads as 0.009765625. Positions
    // outside the file read as silence.
    return n >= 0 && n < sourceSamples ? static_cast<float>(n) / 32768.0f : 0.0f;
}

class MediaInputAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene runs at 25 fps with 8000 Hz audio, matching the samplesPerFrame figure.
        scene.videoRate = 25;
        scene.videoScale = 1;
        scene.audioRate = sampleRate;
        wave = (install.install() / L"ramp.wav").wstring();
        TempInstall::write(wave, makeRampWave());
    }

    std::shared_ptr<Edit::Object> object(const std::shared_ptr<Effect::EffectBase>& input)
    {
        // The object spans frames 0 to 99 and holds only the input, with no output effect.
        auto made = std::make_shared<Edit::Object>();
        made->start = 0;
        made->end = 99;
        made->effects.push_back(input);
        return made;
    }

    Render::AudioRenderContext at(const std::shared_ptr<Edit::Object>& target, int frame)
    {
        Render::AudioRenderContext context;
        context.scene = &scene;
        context.object = target;
        // setFrame comes before updateSampleOffset, since the sample offset is taken from the
        // frame; the section covers this one frame.
        context.setFrame(frame);
        context.updateSampleOffset();
        Render::ObjectSection::set(context.section, *target, frame, frame);
        return context;
    }

    std::shared_ptr<Effect::AudioLoad> audio(double speed)
    {
        auto input = std::make_shared<Effect::AudioLoad>();
        // Items are picked by position: 2 is the file path and 1 the speed in percent, so
        // reordering the effect's items breaks this helper.
        input->items[2]->setFilePath(wave.c_str());
        static_cast<Effect::EffectItemNumber*>(input->items[1])->setValue(speed, 0);
        return input;
    }

    static std::vector<float> left(const Effect::EffectBase::AudioPtr& buffer)
    {
        return std::vector<float>(buffer->channel(0), buffer->channel(0) + buffer->sampleCount);
    }

    TempInstall install;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
    Edit::Scene scene{1, 0};
    std::wstring wave;
};

} // namespace

TEST_F(MediaInputAudioTest, FramesReadTheirSecondsForwardAndBackward)
{
    struct Case {
        double speed;
        int frame;
        // The first source sample of the block, and whether it is read backwards.
        int first;
        bool reverse;
    };
    const Case cases[] = {
        {100, 0, 0, false},
        {100, 7, 7 * samplesPerFrame, false},
        // At -100 frame k starts at the end less k frames, and its samples run down.
        {-100, 2, sourceSamples - 2 * samplesPerFrame, true},
        {-100, 10, sourceSamples - 10 * samplesPerFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " frame " + std::to_string(c.frame));
        auto input = audio(c.speed);
        auto target = object(input);
        Render::AudioRenderContext context = at(target, c.frame);
        input->preInputAudio(context);
        const auto buffer = input->inputAudio(context);
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->sampleCount, uint32_t(samplesPerFrame));
        std::vector<float> expected;
        for (int i = 0; i < samplesPerFrame; ++i) {
            // A reversed block's sample i comes from first + 319 - i, so its last sample is first.
            expected.push_back(rampAt(c.reverse ? c.first + samplesPerFrame - 1 - i : c.first + i));
        }
        EXPECT_EQ(left(buffer), expected);
        // The mono source is copied into both channels.
        EXPECT_EQ(std::vector<float>(buffer->channel(1), buffer->channel(1) + samplesPerFrame), expected);
    }
}

TEST_F(MediaInputAudioTest, OutsideThePlayRangeAndWithoutAFileTheObjectIsSilent)
{
    auto input = audio(100);
    // Item 0 holds the play position as two values, the start and end of the range in seconds.
    auto& position = *static_cast<Effect::EffectItemNumber*>(input->items[0]);
    ASSERT_EQ(position.getValueCount(), 2);
    position.setValue(0.0, 0);
    position.setValue(0.2, 1);
    auto target = object(input);
    // 0.2 s is frame 5: the last frame inside the range is 4.
    auto inside = at(target, 4);
    EXPECT_NE(input->inputAudio(inside), nullptr);
    auto outside = at(target, 5);
    // Frame 5 is past the range, so the input hands back no buffer at all rather than a silent
    // one.
    EXPECT_EQ(input->inputAudio(outside), nullptr);

    // With no file path set, there is nothing to read and no buffer comes back.
    auto unreadable = std::make_shared<Effect::AudioLoad>();
    auto context = at(object(unreadable), 0);
    EXPECT_EQ(unreadable->inputAudio(context), nullptr);

    auto sceneInput = std::make_shared<Effect::SceneLoad>();
    auto sceneContext = at(object(sceneInput), 0);
    // A scene input with no scene chosen gives no sound.
    EXPECT_EQ(sceneInput->inputAudio(sceneContext), nullptr);
}

TEST_F(MediaInputAudioTest, TheAudioBufferCopiesTheMixAndSilencesItWhenAsked)
{
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "clear" : "keep");
        auto input = std::make_shared<Effect::AudioBufferLoad>();
        // Item 0 is the check that asks for the mix to be silenced once it is copied.
        input->items[0]->to<Effect::EffectItemCheck>().value = clear;
        Media::AudioBuffer mix;
        mix.allocate(4, 2);
        const std::vector<float> values{0.5f, -0.25f, 0.125f, 1.0f};
        std::copy(values.begin(), values.end(), mix.channel(0));
        std::copy(values.begin(), values.end(), mix.channel(1));
        Render::AudioRenderContext context = at(object(input), 0);
        // The input copies from context.target, the mix so far. Channel 1 of the mix shows whether
        // it was cleared afterwards.
        context.target = &mix;
        const auto copy = input->inputAudio(context);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(left(copy), values);
        const std::vector<float> rest(mix.channel(1), mix.channel(1) + 4);
        EXPECT_EQ(rest, clear ? std::vector<float>(4, 0.0f) : values);
    }
}

TEST_F(MediaInputAudioTest, AToneLandsOnTheExactSampleThroughThreeHundredFrames)
{
    // 48 kHz at 30 fps: 1600 samples a frame, whose start times are not whole in binary.
    constexpr int rate = 48000;
    constexpr int frames = 300;
    // 48000 / 30 = 1600 samples a frame; frame k starts at k / 30 s.
    constexpr int perFrame = rate / 30;
    scene.videoRate = 30;
    scene.audioRate = rate;
    std::vector<int16_t> tone(size_t(frames * perFrame));
    TestMedia::Bytes data;
    for (size_t n = 0; n < tone.size(); ++n) {
        // A sine of period 48 samples at amplitude 12000, rounded to 16 bits.
        tone[n] = static_cast<int16_t>(std::lround(12000.0 * std::sin(double(n) * 2.0 * 3.14159265358979 / 48.0)));
        TestMedia::putLe16(data, static_cast<uint16_t>(tone[n]));
    }
    const std::wstring path = (install.install() / L"tone.wav").wstring();
    TempInstall::write(path, TestMedia::toString(TestMedia::makeWave({1, 1, rate, 0, 0, 16, {}}, data)));
    auto input = std::make_shared<Effect::AudioLoad>();
    input->items[2]->setFilePath(path.c_str());
    auto target = object(input);
    // The object must span all 300 frames, or the later ones would fall outside it.
    target->end = frames - 1;
    for (int frame = 0; frame < frames; ++frame) {
        Render::AudioRenderContext context = at(target, frame);
        input->preInputAudio(context);
        const auto buffer = input->inputAudio(context);
        ASSERT_NE(buffer, nullptr) << "frame " << frame;
        ASSERT_EQ(buffer->sampleCount, uint32_t(perFrame)) << "frame " << frame;
        for (int i = 0; i < perFrame; ++i) {
            // The expected value is the source sample at frame x 1600 + i, so any drift of even
            // one sample in a frame's start shows.
            const float expected = static_cast<float>(tone[size_t(frame * perFrame + i)]) / 32768.0f;
            if (buffer->channel(0)[i] != expected || buffer->channel(1)[i] != expected) {
                ADD_FAILURE() << "frame " << frame << " sample " << i << ": " << buffer->channel(0)[i] << " for "
                              << expected;
                // Only the first mismatch of a frame is reported, to keep the output short.
                break;
            }
        }
    }
}
