#include "render/MoviePlayer.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "media/ImageBufferCapture.h"
#include "media/XAudio2Service.h"
#include "support/EditHookScript.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Requests wait until the test completes them, as a worker thread would later.
class FakeWorkers : public Render::PlaybackWorkers {
public:
    void requestFrame(int frame, FrameDone done) override { frames.push_back({frame, std::move(done)}); }
    void requestAudio(int frame, AudioDone done) override { audio.push_back({frame, std::move(done)}); }
    int queuedFrames() const override { return static_cast<int>(frames.size()); }
    int queuedAudio() const override { return static_cast<int>(audio.size()); }
    void cancelFrames() override { frames.clear(); }
    void cancelAudio() override
    {
        audio.clear();
        ++audioCancels;
    }
    void setPlaybackFloor(int frame) override { floor = frame; }

    void completeFrames()
    {
        auto pending = std::move(frames);
        frames.clear();
        for (auto& [frame, done] : pending) {
            done(frame, nullptr);
        }
    }
    void completeAudio(uint32_t samples = 1600)
    {
        auto pending = std::move(audio);
        audio.clear();
        for (auto& [frame, done] : pending) {
            auto buffer = std::make_shared<Media::AudioBuffer>();
            buffer->allocate(samples, 2);
            for (uint32_t i = 0; i < samples; ++i) {
                buffer->channel(0)[i] = i % 2 ? -0.5f : 0.25f;
                buffer->channel(1)[i] = 0.0f;
            }
            done(frame, buffer);
        }
    }
    std::vector<int> requestedFrames() const
    {
        std::vector<int> result;
        for (const auto& request : frames) {
            result.push_back(request.first);
        }
        return result;
    }

    std::vector<std::pair<int, FrameDone>> frames;
    std::vector<std::pair<int, AudioDone>> audio;
    int floor = -1;
    int audioCancels = 0;
};

class MoviePlayerTest : public ::testing::Test {
protected:
    MoviePlayerTest()
    {
        // 60 frames at 30 fps.
        scene.addObject(0, 0, 59);
        scene.updateLayerObjects();
    }

    std::unique_ptr<Render::MoviePlayer> makePlayer(Render::PlayerSettings settings = {},
                                                    Media::XAudio2Service* device = nullptr)
    {
        Render::PlayerHost host;
        host.clock = [this] { return now; };
        host.setTimer = [this](bool on) { timerOn = on; };
        host.present = [this](int frame, const Media::ImageBufferCapture*) { presented.push_back(frame); };
        host.playingChanged = [this](bool playing) { changes.push_back(playing); };
        host.setCursorFrame = [this](int frame) { cursor = frame; };
        return std::make_unique<Render::MoviePlayer>(workers, device ? *device : silent, host, settings);
    }

    // Seconds of frame n at 30 fps, from the clock's zero at the start of playback.
    static double at(double frame) { return frame / 30.0; }

    Edit::Scene scene{1, 0};
    FakeWorkers workers;
    Media::XAudio2Service silent{[](IXAudio2**) { return E_FAIL; }};
    double now = 1000.0;
    bool timerOn = false;
    std::vector<int> presented;
    std::vector<bool> changes;
    int cursor = -1;
};

TEST_F(MoviePlayerTest, LookAheadKeepsTwoFramesAndOneSecondOfAudioAtLeast)
{
    struct Case {
        int bufferTimeMs, rate;
        int video, audio;
    };
    for (const Case c : {Case{0, 30, 2, 30}, Case{500, 30, 15, 30}, Case{2000, 30, 60, 60}, Case{-10, 1, 2, 2}}) {
        scene.videoRate = c.rate;
        auto player = makePlayer({.bufferTimeMs = c.bufferTimeMs});
        player->play(scene, false);
        EXPECT_EQ(player->getVideoAhead(), c.video) << c.bufferTimeMs;
        EXPECT_EQ(player->getAudioAhead(), c.audio) << c.bufferTimeMs;
        player->stop(true);
    }
}

TEST_F(MoviePlayerTest, TheClockStartsOnceTheLookAheadIsRenderedAndFramesShowOnTheirTick)
{
    scene.editState.cursorFrame = 10;
    auto player = makePlayer({.bufferTimeMs = 0});
    player->play(scene, true);
    EXPECT_TRUE(timerOn);
    EXPECT_EQ(changes, std::vector<bool>{true});
    player->tick();
    EXPECT_EQ(workers.requestedFrames(), (std::vector<int>{10, 11}));
    EXPECT_EQ(workers.audio.size(), 4u) << "four requests a tick";

    // Waiting for the renders: ten minutes before the start, nothing is due.
    workers.completeFrames();
    player->tick();
    EXPECT_TRUE(presented.empty());
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    workers.completeAudio();
    player->tick();
    // With nothing left queued the clock jumps to the start: frame 10 is due at once.
    EXPECT_EQ(presented, std::vector<int>{10});
    now += at(1);
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{10, 11}));
    EXPECT_EQ(scene.editState.playbackFrame, 11);
}

TEST_F(MoviePlayerTest, LateFramesAreDroppedAndTooLateOnesNeverQueued)
{
    auto player = makePlayer({.bufferTimeMs = 200});
    player->play(scene, false);
    player->tick();
    ASSERT_EQ(workers.requestedFrames(), (std::vector<int>{0, 1, 2, 3}));
    workers.completeFrames();
    // The clock stands 333 ms before the start; move it to frame 2.5.
    now += 0.333 + at(2.5);
    player->tick();
    EXPECT_EQ(presented, std::vector<int>{2}) << "frames 0 and 1 were late";

    // Completing after the clock went more than a frame past them: discarded.
    player->tick();
    const std::vector<int> asked = workers.requestedFrames();
    ASSERT_FALSE(asked.empty());
    now += at(asked.back() + 3) - at(2.5);
    workers.completeFrames();
    EXPECT_EQ(workers.floor, asked.back() + 3);
    player->tick();
    EXPECT_EQ(presented.size(), 2u) << "only the first of the stale frames, as the queue was empty";
}

TEST_F(MoviePlayerTest, PlaybackStopsFiftyMillisecondsAfterTheEnd)
{
    scene.editState.cursorFrame = 58;
    auto player = makePlayer();
    player->play(scene, false);
    now += 0.333 + at(59) - at(58) + 0.049;
    player->tick();
    EXPECT_TRUE(player->isPlaying());
    now += 0.002;
    player->tick();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(timerOn);
    EXPECT_EQ(cursor, 59);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(MoviePlayerTest, StopLeavesTheCursorWhereAsked)
{
    for (const bool returnToStart : {true, false}) {
        scene.editState.cursorFrame = 5;
        auto player = makePlayer({.bufferTimeMs = 0});
        player->play(scene, false);
        player->tick();
        workers.completeFrames();
        now += 0.333 + at(1);
        player->tick();
        ASSERT_EQ(scene.editState.playbackFrame, 6);
        player->stop(returnToStart);
        EXPECT_EQ(cursor, returnToStart ? 5 : 6);
        EXPECT_TRUE(workers.frames.empty());
        // A second stop does nothing.
        cursor = -1;
        player->stop(returnToStart);
        EXPECT_EQ(cursor, -1);
        workers.audio.clear();
    }
}

TEST_F(MoviePlayerTest, PlayedAudioLeavesLevelRecordsUnlessTheMeterIsHidden)
{
    for (const bool visible : {true, false}) {
        auto player = makePlayer({.bufferTimeMs = 0, .visibleLevelMeter = visible});
        player->play(scene, false);
        player->tick();
        workers.completeAudio();
        const auto history = player->getLevelMeter().getHistory();
        ASSERT_EQ(history.size(), visible ? 4u : 0u);
        if (visible) {
            EXPECT_NEAR(history[0].values[0], -6.0206f, 1e-3) << "the negative half-scale samples";
        }
        player->stop(true);
        EXPECT_TRUE(player->getLevelMeter().getHistory().empty());
        workers.frames.clear();
    }
}

// Wine's XAudio2 on the silent device of the test prefix plays the fed audio; when the feed stops
// the voice runs dry and the audio starts again a second ahead of the clock.
TEST_F(MoviePlayerTest, AnAudioUnderrunRestartsTheAudioOneSecondAhead)
{
    Media::XAudio2Service device;
    auto player = makePlayer({.bufferTimeMs = 0}, &device);
    player->play(scene, false);
    ASSERT_TRUE(device.hasPlayer()) << "XAudio2 did not start";
    player->tick();
    workers.completeAudio(480);
    now += 0.333;
    player->tick();
    EXPECT_TRUE(device.isStarted());
    EXPECT_GT(device.heldBufferCount(), 0u);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device.queuedInVoice() > 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
    ASSERT_EQ(device.queuedInVoice(), 0u);
    const int cancels = workers.audioCancels;
    workers.audio.clear();
    now += at(3);
    player->tick();
    EXPECT_EQ(workers.audioCancels, cancels + 1);
    EXPECT_FALSE(device.isStarted());
    // The clock stands at frame 3; the audio resumes at frame 33.
    ASSERT_FALSE(workers.audio.empty());
    EXPECT_EQ(workers.audio.front().first, 33);
    player->stop(true);
}

TEST_F(MoviePlayerTest, AnEditDuringPlaybackStopsItFirst)
{
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Edit::EditService> holder;
    Edit::EditService& edit = *System::Singleton<Edit::EditService>::instance;
    Edit::Scene& current = *edit.getCurrentScene();
    current.addObject(0, 0, 59);
    current.updateLayerObjects();
    auto player = makePlayer({.bufferTimeMs = 0});
    bool playingWhenAsked = false;
    Support::scriptHooks(edit).stopPlayback = [&] {
        playingWhenAsked = player->isPlaying();
        player->stop(false);
    };
    player->play(current, false);
    player->tick();
    workers.completeFrames();
    now += 0.333 + at(1);
    player->tick();
    ASSERT_EQ(current.editState.playbackFrame, 1);
    {
        auto section = edit.createUpdateSection();
        EXPECT_TRUE(playingWhenAsked);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(current.editState.playing);
        EXPECT_EQ(current.editState.cursorFrame, 1);
    }
    Support::scriptHooks(edit).stopPlayback = nullptr;
}

TEST_F(MoviePlayerTest, AListenerOfTheShownFrameMayStopPlayback)
{
    // The preview's listener opens a message box, which stops playback while the frame is shown.
    std::unique_ptr<Render::MoviePlayer> player;
    Render::PlayerHost host;
    host.clock = [this] { return now; };
    host.setTimer = [this](bool on) { timerOn = on; };
    host.present = [&](int frame, const Media::ImageBufferCapture*) {
        presented.push_back(frame);
        player->stop(false);
    };
    host.playingChanged = [this](bool playing) { changes.push_back(playing); };
    host.setCursorFrame = [this](int frame) { cursor = frame; };
    player = std::make_unique<Render::MoviePlayer>(workers, silent, host, Render::PlayerSettings{.bufferTimeMs = 0});
    player->play(scene, false);
    player->tick();
    workers.completeFrames();
    now += 0.333 + at(0.5);
    player->tick();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(presented, std::vector<int>{0});
    EXPECT_EQ(cursor, 0);
    EXPECT_FALSE(timerOn);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

} // namespace
