/*
 * Tests for Render::LevelMeter that feed it stereo frames with a chosen left channel and a silent
 * right one, then read the records back through getHistory, takeUpTo and getCurrent. In each
 * record, index 0 follows the peak, 1 the RMS level and 2 the held peak; values are in decibels
 * with -60 as the floor, and 4 to 6 hold the right channel. start(fps) comes before any update,
 * because the peak decay, hold length and RMS window all follow the frame rate.
 */
#include "render/LevelMeter.h"

#include "media/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A stereo frame of audio: the left channel's samples, the right one silent.
std::unique_ptr<Media::AudioBuffer> frameOf(const std::vector<float>& left)
{
    // The buffer takes two channels of left.size() samples; only channel 0 carries the given
    // values.
    auto audio = std::make_unique<Media::AudioBuffer>();
    audio->allocate(static_cast<uint32_t>(left.size()), 2);
    for (size_t i = 0; i < left.size(); ++i) {
        audio->channel(0)[i] = left[i];
        audio->channel(1)[i] = 0.0f;
    }
    return audio;
}

float decibels(double amplitude)
{
    // 20 log10 of an amplitude; 0.5 gives about -6.02 dB.
    return static_cast<float>(20.0 * std::log10(amplitude));
}

TEST(LevelMeterTest, NegativeExcursionsCountTowardsThePeak)
{
    Render::LevelMeter meter;
    meter.start(30);
    meter.update(0, *frameOf({0.1f, -0.5f, 0.2f, -0.1f}));
    const auto history = meter.getHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NEAR(history[0].values[0], decibels(0.5), 1e-4);
    EXPECT_NEAR(history[0].values[2], decibels(0.5), 1e-4);
    // The frame's mean square is 0.31 / 4 = 0.0775, spread over a 12-frame window (0.4 x 30). Its
    // root is about 0.0804, near -21.9 dB.
    EXPECT_NEAR(history[0].values[1], decibels(std::sqrt((0.01 + 0.25 + 0.04 + 0.01) / 4 / 12)), 1e-4);
    EXPECT_EQ(history[0].values[3], -60.0f);
    // The silent right channel.
    EXPECT_EQ(history[0].values[4], -60.0f);
    EXPECT_EQ(history[0].values[5], -60.0f);
    EXPECT_EQ(history[0].values[6], -60.0f);
}

// At 30 fps the peak falls 2 dB a frame and the hold stays three seconds.
TEST(LevelMeterTest, PeakDecaysAndHoldKeepsThreeSeconds)
{
    Render::LevelMeter meter;
    meter.start(30);
    // A full-scale negative sample puts the peak at 0 dB. Silence then takes 2 dB a frame, so
    // frame 5 reads -10 dB and frame 30 reaches the -60 floor.
    meter.update(0, *frameOf({-1.0f}));
    for (int frame = 1; frame <= 91; ++frame) {
        meter.update(frame, *frameOf({0.0f}));
    }
    const auto history = meter.getHistory();
    EXPECT_FLOAT_EQ(history[1].values[0], -2.0f);
    EXPECT_FLOAT_EQ(history[5].values[0], -10.0f);
    EXPECT_FLOAT_EQ(history[30].values[0], -60.0f);
    // The hold lasts 3 s x 30 = 90 frames: still 0 dB at frame 90, gone at 91.
    EXPECT_FLOAT_EQ(history[90].values[2], 0.0f) << "held";
    EXPECT_FLOAT_EQ(history[91].values[2], -60.0f) << "hold length passed";
}

TEST(LevelMeterTest, RmsWindowFollowsTheFrameRate)
{
    struct Case {
        double fps;
        bool silentAfterOneFrame;
    };
    // 0.4 x fps frames, at least one: below 3.75 fps the window is the frame itself.
    for (const Case c : {Case{30, false}, Case{3.7, true}, Case{1, true}, Case{4, false}}) {
        // The window is 0.4 x fps frames rounded: 3.7 gives 1.48, so one frame, and the silent
        // frame 1 already reads -60. 4 gives 1.6, so two frames, and frame 0's sound is still
        // counted.
        Render::LevelMeter meter;
        meter.start(c.fps);
        meter.update(0, *frameOf({0.5f, -0.5f}));
        meter.update(1, *frameOf({0.0f, 0.0f}));
        EXPECT_EQ(meter.getHistory()[1].values[1] == -60.0f, c.silentAfterOneFrame) << c.fps;
    }
}

TEST(LevelMeterTest, ShownFramesTakeTheirRecordsAndAResetClearsAll)
{
    Render::LevelMeter meter;
    meter.start(30);
    for (int frame = 0; frame < 5; ++frame) {
        meter.update(frame, *frameOf({0.1f * (frame + 1)}));
    }
    // Frame 2's left peak is 0.3, about -10.5 dB. Its records up to frame 2 are taken out, and the
    // records of frames 3 and 4 stay.
    const auto shown = meter.takeUpTo(2);
    EXPECT_NEAR(shown[0], decibels(0.3), 1e-4);
    EXPECT_EQ(meter.getHistory().size(), 2u);
    // A reset drops the whole history and sets the current values back to the -60 floor.
    meter.resetValues();
    EXPECT_TRUE(meter.getHistory().empty());
    EXPECT_EQ(meter.getCurrent()[0], -60.0f);
    EXPECT_EQ(meter.getCurrent()[2], -60.0f);
}

} // namespace
