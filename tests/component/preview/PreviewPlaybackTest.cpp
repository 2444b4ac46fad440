#include "PreviewProgram.h"

#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "render/PlaybackService.h"
#include "render/RenderVideoWorker.h"
#include "window/WindowMouseService.h"

#include <map>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// Counts the frames the player presents to the preview.
class PlaybackFrames : public Event::EventInstance {
public:
    PlaybackFrames() : EventInstance(System::Singleton<Event::EventService>::get())
    {
        addListener<Event::ListenerType::FrameRendered>([this](Render::RenderTaskType type, int frame) {
            if (type == Render::RenderTaskType::Playback) {
                frames.push_back(frame);
            }
        });
    }
    std::vector<int> frames;
};

class RealInputPreviewPlaybackTest : public PreviewProgram {
protected:
    static const Edit::SceneEditState& state() { return edit().getCurrentScene()->editState; }

    // Pumps until the player presented frames past the given one (Wine's silent device keeps no
    // real time: progress is what counts). The test's own loop stands in for the message loop, so
    // it ticks the player as the loop's 12 ms timer would.
    static bool waitPast(PlaybackFrames& presented, int frame)
    {
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (::GetTickCount64() < end && (presented.frames.empty() || presented.frames.back() <= frame)) {
            RealInput::pump(12);
            if (state().playing) {
                System::Singleton<Render::PlaybackService>::get().getPlayer().tick();
            }
        }
        return !presented.frames.empty() && presented.frames.back() > frame;
    }
};

TEST_F(RealInputPreviewPlaybackTest, PlayPausesStopsReturnsAndSpaceToggles)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter rendered;
        // The player keeps the clock's time and drops the frames rendered late; a scene of a few
        // seconds would end by itself on a loaded machine before the test pauses it. An hour
        // outlasts the test's time limit.
        addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f}, 30 * 3600);
        ASSERT_TRUE(waitForFrames(rendered, 1));
        Component::PlayerNavigateControl& bar = preview().playerBar;
        PlaybackFrames presented;

        // Whatever cursor was wanted before, play and stop go back to the default arrow.
        Window::WindowMouseService& mouse = System::Singleton<Window::WindowMouseService>::get();
        const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
        const auto wantOtherCursor = [&mouse, arrow] {
            mouse.getCursors().setCursor(Window::Cursor::SizeAll);
            mouse.getCursors().updateWindowCursor();
            EXPECT_NE(::GetCursor(), arrow);
        };
        wantOtherCursor();

        // Play: frames advance, the button turns to pause, the seek bar and the picture follow.
        bar.playButton.clickCallback(bar.playButton);
        ASSERT_TRUE(state().playing);
        EXPECT_EQ(::GetCursor(), arrow);
        EXPECT_EQ(bar.playButton.toolTipText, L"プレビュー一時停止");
        ASSERT_TRUE(waitPast(presented, 3));
        EXPECT_EQ(bar.seekBar.value, presented.frames.back());
        EXPECT_TRUE(preview().picture.video.anchors.empty());
        // Played frames are read back at the size the fitted picture shows them, the frame's
        // size kept for the layout.
        const int sceneWidth = edit().getCurrentScene()->videoWidth;
        ASSERT_LT(preview().picture.getViewWidth(), sceneWidth);
        EXPECT_EQ(preview().picture.getBitmapWidth(), sceneWidth);
        ASSERT_NE(preview().picture.getBitmap(), nullptr);
        EXPECT_LE(preview().picture.getBitmap()->GetPixelSize().width, uint32_t(preview().picture.getViewWidth()));
        save(picture(), L"preview-playing.png");

        // Play again pauses on the frame reached.
        wantOtherCursor();
        bar.playButton.clickCallback(bar.playButton);
        EXPECT_EQ(::GetCursor(), arrow);
        RealInput::pump(50);
        EXPECT_FALSE(state().playing);
        EXPECT_EQ(bar.playButton.toolTipText, L"プレビュー再生");
        const int paused = state().cursorFrame;
        EXPECT_GT(paused, 3);
        // The meter falls to the floor when playback stops.
        for (const float value : preview().levelMeter.levels.values) {
            EXPECT_EQ(value, -60.0f);
        }

        // Stop returns the cursor to where playback started.
        presented.frames.clear();
        bar.playButton.clickCallback(bar.playButton);
        ASSERT_TRUE(waitPast(presented, paused + 2));
        bar.stopButton.clickCallback(bar.stopButton);
        RealInput::pump(50);
        EXPECT_FALSE(state().playing);
        EXPECT_EQ(state().cursorFrame, paused);

        // Space plays and pauses, through the Display menu's command.
        presented.frames.clear();
        RealInput::pressKeys({}, VK_SPACE);
        ASSERT_TRUE(state().playing);
        ASSERT_TRUE(waitPast(presented, paused + 2));
        RealInput::pressKeys({}, VK_SPACE);
        RealInput::pump(50);
        EXPECT_FALSE(state().playing);
        EXPECT_GT(state().cursorFrame, paused);

        // An edit stops playback.
        RealInput::pressKeys({}, VK_SPACE);
        ASSERT_TRUE(state().playing);
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.contentChanged = true;
        }
        RealInput::pump(50);
        EXPECT_FALSE(state().playing);
    });
}

// Under Wine each EndDraw of a window's target presents the whole window: the picture, the seek
// bar, the meter and the timeline's cursor of one shown frame end in one.
TEST_F(RealInputPreviewPlaybackTest, EachShownFrameEndsOneDrawOfEachWindowItIsDrawnIn)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter rendered;
        addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f}, 30 * 3600);
        ASSERT_TRUE(waitForFrames(rendered, 1));
        auto* timeline = System::Singleton<Component::EditComponent>::find();
        ASSERT_NE(timeline, nullptr);
        Media::RenderTarget* const previewWindow = preview().picture.owner;
        std::map<Media::RenderTarget*, int64_t> endDraws{{previewWindow, 0}, {timeline->objectArea->owner, 0}};
        PlaybackFrames presented;
        Render::PlaybackService& playback = System::Singleton<Render::PlaybackService>::get();
        playback.play();
        ASSERT_TRUE(state().playing);

        int checked = 0;
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (checked < 5 && ::GetTickCount64() < end) {
            RealInput::pump(12);
            for (auto& [window, count] : endDraws) {
                count = window->endDraws;
            }
            const size_t shown = presented.frames.size();
            playback.getPlayer().tick();
            if (presented.frames.size() != shown + 1) {
                continue;
            }
            ++checked;
            for (const auto& [window, count] : endDraws) {
                EXPECT_LE(window->endDraws - count, 1) << "frame " << presented.frames.back();
            }
            EXPECT_EQ(previewWindow->endDraws - endDraws[previewWindow], 1) << "frame " << presented.frames.back();
        }
        EXPECT_EQ(checked, 5);
        playback.stop(false);
    });
}

} // namespace
} // namespace ComponentTest
