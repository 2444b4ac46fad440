#include "render/MoviePlayer.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "media/ImageBufferCapture.h"
#include "media/XAudio2Service.h"
#include "support/EditHookScript.h"
#include "support/FakeXAudio2.h"
#include "support/LogCapture.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Requests wait until the test completes them, as a worker thread would later.
class FakeWorkers : public Render::PlaybackWorkers {
public:
    void requestFrame(int frame, FrameDone done) override { frames.push_back({frame, std::move(done)}); }
    void requestAudio(int frame, AudioDone done) override
    {
        audio.push_back({frame, std::move(done)});
        audioAsked.push_back(frame);
    }
    int queuedFrames() const override { return static_cast<int>(frames.size()); }
    int queuedAudio() const override { return static_cast<int>(audio.size()); }
    void cancelFrames() override { frames.clear(); }
    void cancelAudio() override
    {
        audio.clear();
        ++audioCancels;
    }
    void setPlaybackFloor(int frame, int beginFrom) override
    {
        floor = frame;
        beginFloor = beginFrom;
    }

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
    void completeFirstFrame()
    {
        auto [frame, done] = std::move(frames.front());
        frames.erase(frames.begin());
        done(frame, nullptr);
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
    int beginFloor = -1;
    int audioCancels = 0;
    std::vector<int> audioAsked;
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
                                                    Media::XAudio2Service* device = nullptr,
                                                    std::function<uint64_t()> playedSamples = {})
    {
        Render::PlayerHost host;
        host.clock = [this] { return now; };
        host.setTimer = [this](bool on) { timerOn = on; };
        host.tickIn = [this](double seconds) { ticksAsked.push_back(seconds); };
        host.frameDue = [this] { ++wakes; };
        host.present = [this](int frame, const Media::ImageBufferCapture*) { presented.push_back(frame); };
        host.playingChanged = [this](bool playing) { changes.push_back(playing); };
        host.setCursorFrame = [this](int frame) { cursor = frame; };
        host.playedSamples = std::move(playedSamples);
        return std::make_unique<Render::MoviePlayer>(workers, device ? *device : silent, host, settings);
    }

    // Seconds of frame n at 30 fps, from the clock's zero at the start of playback.
    static double at(double frame) { return frame / 30.0; }

    Edit::Scene scene{1, 0};
    FakeWorkers workers;
    Media::XAudio2Service silent{[](IXAudio2**) { return E_FAIL; }};
    double now = 1000.0;
    bool timerOn = false;
    std::vector<double> ticksAsked;
    int wakes = 0;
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

TEST_F(MoviePlayerTest, TheClockWaitsAtTheStartForTheFirstFrameFiveSecondsAtMost)
{
    // The first render takes two seconds: nothing is passed over, and the sound waits as well.
    Media::XAudio2Service device;
    auto player = makePlayer({.bufferTimeMs = 0}, &device, [] { return uint64_t(0); });
    player->play(scene, false);
    ASSERT_TRUE(device.hasPlayer()) << "XAudio2 did not start";
    player->tick();
    workers.completeAudio();
    now += 2.0;
    player->tick();
    EXPECT_TRUE(presented.empty());
    EXPECT_FALSE(device.isStarted());
    workers.completeFrames();
    player->tick();
    EXPECT_EQ(presented, std::vector<int>{0});
    EXPECT_TRUE(device.isStarted());
    player->stop(false);
    EXPECT_EQ(player->getCounts().dropped, 0);

    // No frame for five seconds: the clock goes on from the start, and the frames it passes are
    // dropped.
    presented.clear();
    workers.frames.clear();
    workers.audio.clear();
    auto silentPlayer = makePlayer({.bufferTimeMs = 0});
    silentPlayer->play(scene, false);
    silentPlayer->tick();
    now += 4.9;
    silentPlayer->tick();
    now += 0.2;
    silentPlayer->tick();
    now += at(59) - 0.2;
    silentPlayer->tick();
    EXPECT_TRUE(silentPlayer->isPlaying()) << "at the last frame";
    now += 0.06;
    silentPlayer->tick();
    EXPECT_FALSE(silentPlayer->isPlaying());
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(silentPlayer->getCounts().dropped, 60);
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

TEST_F(MoviePlayerTest, EachTickShowsTheNewestFrameDueAndAsksForTheNextTickAtTheNextFramesTime)
{
    auto player = makePlayer({.bufferTimeMs = 200});
    player->play(scene, false);
    player->tick();
    workers.completeFrames();
    now += 0.333;
    player->tick();
    ASSERT_EQ(presented, std::vector<int>{0});
    EXPECT_TRUE(ticksAsked.empty()) << "frame 1 is further off than the next tick of the period";

    // 10 ms early: nothing shown, no waiting in the tick, the next one comes at the time.
    now += at(1) - 0.010;
    player->tick();
    EXPECT_EQ(presented, std::vector<int>{0});
    ASSERT_EQ(ticksAsked.size(), 1u);
    EXPECT_NEAR(ticksAsked.back(), 0.010, 1e-9);
    now += 0.010;
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{0, 1}));

    // A tick that comes when frames 2 and 3 are both past: frame 3 alone is shown, frame 2 dropped.
    now += at(3.5) - at(1);
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(player->getCounts().shown, 3);
    EXPECT_EQ(player->getCounts().dropped, 1);
    player->stop(true);
}

TEST_F(MoviePlayerTest, AFrameRenderedLateInItsOwnTimeIsStillShown)
{
    // Frames 0 and 1 are rendered; frame 2 is asked for but not yet done when the clock passes
    // the middle of its time: its render goes on (the floor stays on it) and it is shown.
    auto player = makePlayer({.bufferTimeMs = 0});
    player->play(scene, false);
    player->tick();
    workers.completeFrames();
    now += 0.333;
    player->tick();
    ASSERT_EQ(presented, std::vector<int>{0});
    now += at(1);
    player->tick();
    ASSERT_EQ(presented, (std::vector<int>{0, 1}));
    player->tick();
    ASSERT_EQ(workers.requestedFrames(), (std::vector<int>{2, 3}));
    now += at(1.6);
    workers.completeFrames();
    EXPECT_EQ(workers.floor, 2) << "frame 2's time is still running";
    EXPECT_EQ(wakes, 1) << "frame 2 is due: the tick comes at once; frame 3 is not";
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(player->getCounts().dropped, 0);
    player->stop(true);
}

TEST_F(MoviePlayerTest, WhileTheRenderIsSlowerThanTheClockFramesDueBeforeTheNextRenderIsDoneAreNotBegun)
{
    auto player = makePlayer({.bufferTimeMs = 500});
    player->play(scene, false);
    player->tick();
    ASSERT_EQ(workers.requestedFrames(), (std::vector<int>{0, 1, 2, 3}));
    now += 0.333;
    workers.completeFirstFrame();
    player->tick();
    ASSERT_EQ(presented, std::vector<int>{0});
    // Frame 1 comes 120 ms after frame 0, at frame 3.6: a frame begun now is ready two renders
    // later, at frame 10.8, so the render begins none before frame 12 (the queued 3 to 7 are
    // skipped) and the player asks for none.
    now += 0.12;
    workers.completeFirstFrame();
    EXPECT_EQ(workers.floor, 3);
    EXPECT_EQ(workers.beginFloor, 12);
    player->tick();
    const std::vector<int> asked = workers.requestedFrames();
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 6), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(asked.begin() + 6, asked.end()), (std::vector<int>{12, 13, 14, 15}));
    player->stop(false);
}

TEST_F(MoviePlayerTest, PlaybackStopsFiftyMillisecondsAfterTheEnd)
{
    scene.editState.cursorFrame = 58;
    auto player = makePlayer();
    player->play(scene, false);
    player->tick();
    workers.completeFrames();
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

// The voice plays only what the test says: the position it reports is the test's own, so that the
// picture's clock is the test's to move.
TEST_F(MoviePlayerTest, WhileTheSoundPlaysThePictureFollowsItsPlayedPositionNeverFasterThanTime)
{
    Support::FakeXAudio2 engine;
    Media::XAudio2Service device(engine.creator());
    uint64_t played = 7000;
    auto player = makePlayer({.bufferTimeMs = 0}, &device, [&played] { return played; });
    player->play(scene, false);
    ASSERT_TRUE(device.hasPlayer());
    player->tick();
    workers.completeFrames();
    workers.completeAudio(1600);
    EXPECT_FALSE(player->isClockFromSound()) << "the wall clock until the sound starts";
    now += 0.333;
    player->tick();
    ASSERT_TRUE(device.isStarted());
    EXPECT_TRUE(player->isClockFromSound());
    EXPECT_EQ(presented, std::vector<int>{0});

    // The wall clock runs on while the voice has not yet played what it holds: the picture waits.
    now += 0.1;
    workers.completeFrames();
    workers.completeAudio(1600);
    player->tick();
    EXPECT_EQ(presented, std::vector<int>{0});

    // 2000 samples at 48 kHz: frame 1 (33 ms) is due, frame 2 (67 ms) is not.
    played += 2000;
    now += 2000.0 / 48000.0;
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{0, 1}));
    // A device that takes a second of sound in 5 ms does not race the picture ahead.
    played += 48000;
    now += 0.005;
    player->tick();
    EXPECT_EQ(presented, (std::vector<int>{0, 1}));
    EXPECT_EQ(scene.editState.playbackFrame, 1);
    EXPECT_EQ(workers.audioCancels, 0) << "a voice with sound left never restarts";
    EXPECT_EQ(engine.voice.starts, 1);
    player->stop(true);
    EXPECT_FALSE(player->isClockFromSound());
}

// The voice plays the four frames of sound it was given and runs dry, the audio render being
// behind: the sound starts again one second ahead of the clock, and the picture goes on.
TEST_F(MoviePlayerTest, AVoiceThatRunsDryStartsAgainOneSecondAheadWhileThePictureGoesOn)
{
    constexpr uint32_t samplesPerFrame = 1600;
    Support::LogCapture log;
    const auto restartLines = [&log] {
        std::vector<std::string> found;
        for (const std::string& line : log.of("INFO")) {
            if (line.rfind("Render::MoviePlayer::restartSoundAhead|", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    };
    Support::FakeXAudio2 engine;
    Media::XAudio2Service device(engine.creator());
    auto player = makePlayer({.bufferTimeMs = 0}, &device);
    player->play(scene, false);
    ASSERT_TRUE(device.hasPlayer());
    player->tick();
    workers.completeFrames();
    workers.completeAudio(samplesPerFrame);
    now += 0.333;
    const double started = now;
    player->tick();
    ASSERT_EQ(presented, std::vector<int>{0});
    ASSERT_TRUE(engine.voice.started);
    ASSERT_EQ(engine.voice.queuedSamples(), 4 * samplesPerFrame) << "audio frames 0 to 3";
    ASSERT_EQ(player->getLevelMeter().getHistory().size(), 4u);
    workers.audio.clear(); // the audio render falls behind
    const size_t askedBefore = workers.audioAsked.size();
    EXPECT_TRUE(restartLines().empty()) << "a voice with sound left never restarts";

    // Four frames of sound and of time later the voice is dry.
    engine.voice.play(4 * samplesPerFrame);
    now = started + at(4);
    player->tick();
    EXPECT_FALSE(engine.voice.started) << "stopped";
    EXPECT_TRUE(engine.voice.buffers.empty()) << "flushed";
    EXPECT_EQ(workers.audioCancels, 1);
    EXPECT_FALSE(player->isClockFromSound());
    EXPECT_TRUE(player->getLevelMeter().getHistory().empty());
    for (const float value : player->getLevelMeter().getCurrent()) {
        EXPECT_EQ(value, Render::LevelMeter::silence);
    }
    ASSERT_GT(workers.audioAsked.size(), askedBefore);
    EXPECT_EQ(workers.audioAsked[askedBefore], 34) << "the sound of the clock (frame 4) plus one second";
    EXPECT_EQ(restartLines(), std::vector<std::string>{"Render::MoviePlayer::restartSoundAhead|the sound ran dry at "
                                                       "frame 4: it starts again at frame 34"});

    // The picture goes on with the wall clock while the sound waits for the clock to reach frame
    // 34 (the render a tick behind: a frame in three is not begun in time); the sound then plays
    // from there.
    const size_t shownAtDry = presented.size();
    ASSERT_LE(presented.back(), 4);
    int soundingFrom = -1;
    for (int frame = 5; frame <= 34; ++frame) {
        now = started + at(frame) + 1e-6;
        workers.completeFrames();
        workers.completeAudio(samplesPerFrame);
        player->tick();
        if (engine.voice.started && soundingFrom < 0) {
            soundingFrom = frame;
        }
    }
    EXPECT_EQ(soundingFrom, 34);
    EXPECT_GE(presented.size() - shownAtDry, 20u) << "the picture went on";
    EXPECT_GE(presented.back(), 32);
    EXPECT_EQ(engine.voice.starts, 2);
    EXPECT_TRUE(player->isClockFromSound());
    EXPECT_GE(engine.voice.queuedSamples(), samplesPerFrame) << "the sound of frame 34 on";
    EXPECT_EQ(player->getLevelMeter().getHistory().front().frame, 34);
    EXPECT_EQ(restartLines().size(), 1u) << "once fed again, the sound goes on";
    player->stop(false);
}

TEST_F(MoviePlayerTest, ShownAndDroppedFramesAreCountedAndLoggedAtStop)
{
    struct Case {
        const char* name;
        double clockAt;    // frames after the start when the frames are shown
        bool renderedLate; // the renders come once the clock is there, else before the start
        bool playToTheEnd; // else stopped by the user
        int shown, dropped, lateRenders, droppedByPreview;
    };
    // At 2.5 frames, frames 2 and 3 are passed over and 4 shown: ready before the start, the
    // preview dropped them; rendered only then, they came late. Run to the end, the last frame
    // rendered (5) shows late, and 6 to 59, never rendered, count as late renders.
    for (const Case c : {Case{"every frame on time", 0.5, false, false, 1, 0, 0, 0},
                         Case{"ready, passed over by the tick", 2.5, false, false, 1, 2, 0, 2},
                         Case{"rendered after their time", 2.5, true, false, 1, 2, 2, 0},
                         Case{"to the end", 2.5, false, true, 2, 56, 54, 2}}) {
        Support::LogCapture log;
        scene.editState.cursorFrame = 2;
        auto player = makePlayer({.bufferTimeMs = 200});
        player->play(scene, false);
        player->tick();
        if (!c.renderedLate) {
            workers.completeFrames();
        }
        now += 0.333 + at(c.clockAt);
        workers.completeFrames();
        player->tick();
        if (c.playToTheEnd) {
            now += at(60);
            player->tick();
        } else {
            player->stop(false);
        }
        ASSERT_FALSE(player->isPlaying()) << c.name;
        const Render::PlaybackCounts counts = player->getCounts();
        EXPECT_EQ(counts.shown, c.shown) << c.name;
        EXPECT_EQ(counts.dropped, c.dropped) << c.name;
        EXPECT_EQ(counts.lateRenders, c.lateRenders) << c.name;
        EXPECT_EQ(counts.droppedByPreview, c.droppedByPreview) << c.name;
        const std::vector<std::string> lines = log.of("INFO");
        ASSERT_FALSE(lines.empty()) << c.name;
        const std::string expected = std::to_string(c.shown) + " frames shown, " + std::to_string(c.dropped) +
                                     " dropped (" + std::to_string(c.lateRenders) + " rendered too late, " +
                                     std::to_string(c.droppedByPreview) + " by the preview)";
        EXPECT_NE(lines.back().find(expected), std::string::npos) << lines.back();
        EXPECT_EQ(lines.back().rfind("Render::MoviePlayer::stop|", 0), 0u) << lines.back();
        workers.frames.clear();
        workers.audio.clear();
    }
}

TEST_F(MoviePlayerTest, AnEditDuringPlaybackStopsItFirst)
{
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Edit::EditService> holder;
    Edit::EditService& edit = System::Singleton<Edit::EditService>::get();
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
