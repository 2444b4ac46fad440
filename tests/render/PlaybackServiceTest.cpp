/*
 * Runs PlaybackService end to end against a real render service, edit service, event service and
 * XAudio2 output, driven by a test loop that stands in for the UI's wait-handle loop. SetUp builds
 * a 16×8 scene at 30 fps with one red object over frames 0 to 299. It subscribes to frame-rendered
 * and playback-state events, recording which frames were presented, whether an image was available
 * for each, and every playing flag. The tests play from a frame, then check stopping, where the
 * cursor ends up, and that an edit halts playback.
 */
#include "render/PlaybackService.h"

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "event/EventService.h"
#include "media/ImageBufferCapture.h"
#include "media/XAudio2Service.h"
#include "render/RenderService.h"
#include "render/RenderTestEffects.h"
#include "support/Direct3DFixture.h"
#include "sync/WaitHandleRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The UI loop of the test: serves the registered handles until the condition holds or the time
// is up.
class TestLoop : public Sync::WaitHandleRegistry {
public:
    // The map holds one callback per handle, so registering a handle again replaces its callback.
    void addWaitHandle(HANDLE handle, std::function<void()> callback) override { handles[handle] = callback; }
    void removeWaitHandle(HANDLE handle) override { handles.erase(handle); }

    // Each pass waits up to 50 ms on the first handle in map order only; with none registered it
    // sleeps 5 ms. Returns false if the limit passes before done() holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            if (handles.empty()) {
                ::Sleep(5);
                continue;
            }
            // Copies the pair, so a callback that removes its own handle leaves nothing dangling.
            const auto [handle, callback] = *handles.begin();
            if (::WaitForSingleObject(handle, 50) == WAIT_OBJECT_0) {
                callback();
            }
        }
        return true;
    }

    std::map<HANDLE, std::function<void()>> handles;
};

// Listens as the preview and the player bar do.
struct Listener : Event::EventInstance {
    explicit Listener(Event::EventService& events) : EventInstance(events) {}
    using EventInstance::addListener;
};

class PlaybackServiceTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // Installs the test lookup for the lifetime of the services; TearDown removes it last.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        scene().videoWidth = 16;
        scene().videoHeight = 8;
        scene().videoRate = 30;
        scene().videoScale = 1;
        scene().audioRate = 48000;
        auto object = scene().addObject(0, 0, 299);
        object->effects.push_back(std::make_shared<RenderTest::FillInput>(log, RenderTest::Color{1, 0, 0, 1}, 16, 8));
        object->effects.push_back(std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));
        scene().updateLayerObjects();
        Render::RenderVideoWorker::Options options;
        // 16 × 8 × 4 = 512 bytes, sized from the scene's 16×8 frame.
        options.temporaryImageCacheSize = 16 * 8 * 4;
        render = std::make_unique<Render::RenderService>(edit, options);
        playback = std::make_unique<Render::PlaybackService>(*render, edit, events, sound, loop);
        listener.addListener<Event::ListenerType::FrameRendered>([this](Render::RenderTaskType type, int frame) {
            // Records only playback frames; imagesShown counts those that had a presented image
            // when the event fired.
            if (type == Render::RenderTaskType::Playback) {
                presented.push_back(frame);
                imagesShown += playback->getPresentedImage() != nullptr ? 1 : 0;
            }
        });
        listener.addListener<Event::ListenerType::PlaybackState>([this](bool playing) { states.push_back(playing); });
    }

    void TearDown() override
    {
        // PlaybackService was built on *render, so it is destroyed first.
        playback.reset();
        render.reset();
        lookupInstalled_.reset();
    }

    Edit::Scene& scene() { return *edit.getCurrentScene(); }

    // Plays from the frame until a few frames were shown.
    void playFrom(int frame)
    {
        scene().editState.cursorFrame = frame;
        playback->play(true);
        ASSERT_TRUE(playback->isPlaying());
        // Waits under runUntil's 30 s limit until playback reaches five frames past the start.
        ASSERT_TRUE(loop.runUntil([&] { return scene().editState.playbackFrame >= frame + 5; }))
            << "playback stayed on frame " << scene().editState.playbackFrame;
    }

    RenderTest::NoEffectLookup lookup;
    // Declared before listener and edit, which take it in their initialisers, because members are
    // built in declaration order.
    Event::EventService events;
    Listener listener{events};
    Edit::EditService edit{events};
    RenderTest::CallLog log;
    // Wine's XAudio2 on the silent device of the test prefix.
    Media::XAudio2Service sound;
    TestLoop loop;
    std::unique_ptr<Render::RenderService> render;
    std::unique_ptr<Render::PlaybackService> playback;
    std::vector<int> presented;
    int imagesShown = 0;
    std::vector<bool> states;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(PlaybackServiceTest, PlaybackAdvancesThroughRenderedFramesWithSound)
{
    playFrom(10);
    EXPECT_TRUE(playback->isActive());
    ASSERT_FALSE(presented.empty());
    EXPECT_GE(presented.front(), 10);
    EXPECT_TRUE(std::is_sorted(presented.begin(), presented.end()));
    EXPECT_EQ(imagesShown, static_cast<int>(presented.size()));
    EXPECT_TRUE(sound.hasPlayer());
    // The audio of the frames played went through the level meter.
    EXPECT_FALSE(playback->getPlayer().getLevelMeter().getHistory().empty());
    EXPECT_EQ(states, std::vector<bool>{true});
}

TEST_F(PlaybackServiceTest, StopLeavesTheCursorOnTheShownFrameOrReturnsIt)
{
    playFrom(10);
    playback->stop(true);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(playback->isActive());
    // stop(true) puts the cursor back on the start frame and unregisters every wait handle.
    EXPECT_EQ(scene().editState.cursorFrame, 10);
    EXPECT_TRUE(loop.handles.empty());

    playFrom(20);
    playback->stop(false);
    // stop(false) leaves the cursor on the last played frame, at least five past 20.
    EXPECT_GE(scene().editState.cursorFrame, 25);
    EXPECT_EQ(scene().editState.cursorFrame, scene().editState.playbackFrame);
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PlaybackServiceTest, AnEditStopsPlaybackBeforeItTakesTheLock)
{
    playFrom(0);
    {
        // Creating the update section has already stopped playback and emptied the frame queue
        // before the section's body runs.
        Edit::UpdateSection section = edit.createUpdateSection();
        EXPECT_FALSE(scene().editState.playing);
        EXPECT_EQ(render->getVideoWorker().getFrameWorker().getQueuedCount(), 0u);
    }
    // Exactly one start and one stop were announced.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    // Space plays again.
    playback->togglePlay();
    EXPECT_TRUE(playback->isPlaying());
    playback->togglePlay();
    EXPECT_FALSE(playback->isPlaying());
}

} // namespace
