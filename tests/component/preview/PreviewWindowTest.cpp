/*
 * Checks the preview as it is actually drawn: the fitted picture and its bars, the level meter's
 * colours, render requests coalescing behind a blocked worker, rebuilding the preview during a
 * render, zoom with scroll bars, anchor dragging with undo, band copies of same-sized playback
 * frames, wheel stepping and the camera handle's tooltip and double click. Pixels are sampled from
 * window or screen captures and compared with similarColour, which allows a small difference per
 * channel. block parks a worker thread on a promise, so a test can queue work behind it and
 * release it at a chosen moment. The RealInput tests inject real mouse and keyboard input, so they
 * bring the main window to the front and turn client points into screen points with screen.
 */
#include "../../window/ToolTipText.h"
#include "PreviewProgram.h"

#include "anchor/AnchorItem.h"
#include "media/ImageBuffer.h"
#include "media/ImageBufferCapture.h"
#include "render/RenderService.h"
#include "undo/UndoService.h"
#include "window/ReplaceClient.h"
#include "window/ToolTips.h"
#include "worker/WorkerThread.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// Colours here are 0xRRGGBB with no alpha, matching the low 24 bits that similarColour compares.
constexpr uint32_t previewRed = 0xFF0000;
// The colour expected in the preview's control beyond the picture itself.
constexpr uint32_t outside = 0x101010;

// Compares blue, green and red separately, each within 8, and ignores the top byte. For example,
// 0xF80808 matches 0xFF0000 (differences 7, 8 and 8), while 0xF00000 does not (15).
bool similarColour(uint32_t colour, uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 8) {
            return false;
        }
    }
    return true;
}

class PreviewWindowTest : public PreviewProgram {};

TEST_F(PreviewWindowTest, TheCursorFrameShowsTheFigureColourWhereTheFrameLies)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        Component::PreviewControl& view = preview().picture;
        // The bitmap keeps the scene's frame size, whatever size the fitted picture is shown at.
        ASSERT_EQ(view.getBitmapWidth(), 1920);
        ASSERT_EQ(view.getBitmapHeight(), 1080);
        const POINT centre = imageCentre();
        const Component::PreviewControl::ImageRect image = view.updateImageRect();
        // The image's top-left corner in main-window client pixels: the control's origin plus the
        // image's offset inside it.
        const int left = view.video.rect.x + static_cast<int>(image.left);
        const int top = view.video.rect.y + static_cast<int>(image.top);
        const WindowTest::ClientPicture shot = picture();
        save(shot, L"preview-fitted.png");
        // The figure in the middle (its centre mark aside), the black frame around it, the outside
        // colour beyond.
        EXPECT_TRUE(similarColour(shot.at(centre.x + 25, centre.y + 20), previewRed))
            << std::hex << shot.at(centre.x + 25, centre.y + 20);
        // Three pixels inside the image's corner lies the frame's black area, outside the figure.
        EXPECT_TRUE(similarColour(shot.at(left + 3, top + 3), 0x000000)) << std::hex << shot.at(left + 3, top + 3);
        // When the image starts within a pixel of the control's corner, no outside colour is
        // visible there to test.
        EXPECT_TRUE(similarColour(shot.at(view.video.rect.x + 1, view.video.rect.y + 1), outside) ||
                    (image.top < 1.0f && image.left < 1.0f));
        // Only the bars beside the picture are filled: each bar, on both sides, has the outside colour
        // next to the picture's edge and at the control's edge.
        const int x0 = view.video.rect.x;
        const int y0 = view.video.rect.y;
        const int w = view.video.rect.width;
        const int h = view.video.rect.height;
        std::vector<POINT> bars;
        // Only a bar at least 2 pixels high is sampled: at the control's first row, the row just
        // above the image, the control's last row, and one row past the rounded-up image bottom to
        // avoid the blended edge row.
        if (image.top >= 2.0f) {
            bars.insert(bars.end(), {{centre.x, y0},
                                     {centre.x, top - 1},
                                     {centre.x, y0 + h - 1},
                                     {centre.x, y0 + static_cast<int>(std::ceil(image.bottom)) + 1}});
        }
        // The side bars are sampled the same way, along the centre row.
        if (image.left >= 2.0f) {
            bars.insert(bars.end(), {{x0, centre.y},
                                     {left - 1, centre.y},
                                     {x0 + w - 1, centre.y},
                                     {x0 + static_cast<int>(std::ceil(image.right)) + 1, centre.y}});
        }
        EXPECT_FALSE(bars.empty()) << "a 16:9 picture fills the preview's control exactly";
        for (const POINT& at : bars) {
            EXPECT_TRUE(similarColour(shot.at(at.x, at.y), outside))
                << at.x << "," << at.y << ": " << std::hex << shot.at(at.x, at.y);
        }
        // The anchors of the focused object came with the frame.
        bool quad = false;
        for (const Anchor::AnchorItem& anchor : view.video.anchors) {
            // Looks for the quad anchor that covers all of the object's sections.
            quad =
                quad || (anchor.kind == Anchor::AnchorItem::KindQuad && anchor.id == Anchor::AnchorItem::allSectionsId);
        }
        EXPECT_TRUE(quad);
    });
}

// The meter's lit and unlit zones, 5 dB lines and RMS notch, in the colours of the shipped
// style.conf, wherever its few draws put them.
TEST_F(PreviewWindowTest, TheLevelMeterLightsItsZonesUpToTheLevel)
{
    run([&] {
        Component::LevelMeterControl& meter = preview().levelMeter;
        ASSERT_TRUE(meter.visible);
        // Left: -10 dB, in the yellow zone, RMS -40 dB; right: silent.
        meter.levels = {0, {-10.0f, -40.0f, -10.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f}};
        meter.procPaint();
        const WindowTest::ClientPicture shot = picture();
        save(shot, L"level-meter.png");
        const Component::LevelMeterControl::Layout& l = meter.layout;
        // A meter taller than 200 pixels keeps the sampled levels, a few dB apart, on distinct
        // rows.
        ASSERT_GT(l.meterHeight, 200);
        // Converts a level in dB to a main-window row: the meter's top, plus the layout's bottom,
        // minus the level's height.
        const auto rowAt = [&](float decibels) {
            return meter.rect.y + l.bottom - Component::LevelMeterControl::levelHeight(l.meterHeight, decibels);
        };
        // Each bar is sampled at its middle column.
        const int left = meter.rect.x + l.firstBar + l.barWidth / 2;
        const int right = meter.rect.x + l.secondBar + l.barWidth / 2;
        constexpr uint32_t background = 0x202020;
        struct Case {
            const char* name;
            int x, y;
            uint32_t colour;
        };
        // With the left level at -10 dB, -57.5 and -12.5 lie lit below it, and -7.5 and -1.5 lie
        // unlit above it. The -15 dB line and the row under the RMS notch show the background. The
        // silent right bar is unlit throughout.
        for (const Case c :
             {Case{"green lit", left, rowAt(-57.5f), 0x30e050}, Case{"yellow lit", left, rowAt(-12.5f), 0xffd030},
              Case{"yellow unlit", left, rowAt(-7.5f), 0x504010}, Case{"red unlit", left, rowAt(-1.5f), 0x501010},
              Case{"5 dB line", left, rowAt(-15.0f), background},
              Case{"RMS notch", left, rowAt(-40.0f) + 1, background},
              Case{"silent green", right, rowAt(-57.5f), 0x104818}, Case{"silent red", right, rowAt(-1.5f), 0x501010},
              Case{"between the bars", meter.rect.x + l.firstBar + l.barWidth + 1, rowAt(-30.0f), background}}) {
            EXPECT_TRUE(similarColour(shot.at(c.x, c.y), c.colour))
                << c.name << ": " << std::hex << shot.at(c.x, c.y) << " at " << std::dec << c.x << "," << c.y;
        }
    });
}

// Holds a worker until the returned promise is set.
std::promise<void> block(Worker::WorkerThread& worker)
{
    // The task captures a shared future, so its wait stays valid after the promise has been moved
    // out to the caller.
    std::promise<void> gate;
    auto opened = std::make_shared<std::shared_future<void>>(gate.get_future().share());
    // Once this task runs, it occupies the worker until the gate opens, so tasks queued later wait
    // behind it.
    worker.addTask(99, [opened] { opened->wait(); });
    // If the caller destroys the promise unset, the shared state becomes ready with a
    // broken_promise error and the wait still returns.
    return gate;
}

TEST_F(PreviewWindowTest, ABurstOfCursorMovesRendersOnlyTheLast)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        // The frames of the first render are dropped, so only those caused by the burst are
        // counted.
        counter.frames.clear();
        std::promise<void> gate =
            block(System::Singleton<Render::RenderService>::get().getVideoWorker().getFrameWorker());
        // All ten cursor moves are made while the frame worker is held, so their requests are
        // queued and none has started.
        for (int frame = 1; frame <= 10; ++frame) {
            edit().getFocus().setCursorFrame(frame);
        }
        gate.set_value();
        ASSERT_TRUE(waitForFrames(counter, 1, 600));
        // Only frame 10 is rendered: the nine earlier requests were superseded before the worker
        // was released.
        EXPECT_EQ(counter.frames, std::vector<int>{10});
    });
}

TEST_F(PreviewWindowTest, RebuildingThePreviewWhileARenderRunsIsSafe)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({0.0f, 1.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        counter.frames.clear();
        // The frame task walks and then waits for its object tasks behind the gate.
        auto& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
        // Blocking the object worker lets the frame task start and then stall while it waits for
        // its object tasks.
        std::promise<void> gate = block(video.getObjectWorker());
        edit().getFocus().setCursorFrame(3);
        const ULONGLONG end = ::GetTickCount64() + 5000;
        // Waits, for at most 5 seconds, until the frame worker has taken its task, so the rebuild
        // below happens while that render is in progress.
        while (video.getFrameWorker().getQueuedCount() > 0 && ::GetTickCount64() < end) {
            ::Sleep(5);
        }
        // Replaces the preview component while the stalled render still refers to the old one.
        Window::replaceClient<Component::PreviewEditComponent>();
        gate.set_value();
        // The counter was cleared, so two frames must be reported after the release.
        ASSERT_TRUE(waitForFrames(counter, 2));
        // The new preview shows its own frame.
        EXPECT_EQ(preview().picture.getBitmapWidth(), 1920);
        const POINT centre = imageCentre();
        // The green figure shows in the new preview's picture.
        EXPECT_TRUE(similarColour(picture().at(centre.x + 25, centre.y + 20), 0x00FF00));
    });
}

TEST_F(PreviewWindowTest, ZoomingShowsScrollBarsAndKeepsTheRelativeCentre)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        Component::PreviewEditComponent& window = preview();
        Component::PreviewControl& view = window.picture;
        EXPECT_FALSE(view.areScrollBarsShown());
        const int fit = window.getFitZoom();
        // The fit zoom is the smaller of the two per-axis percentages, computed with integer
        // division. For example, a 960 x 600 control gives min(55, 50) = 50.
        EXPECT_EQ(fit, std::min(view.rect.height * 100 / 1080, view.rect.width * 100 / 1920));

        window.displayZoom = 200;
        window.procPaint();
        ASSERT_TRUE(view.areScrollBarsShown());
        // At 200% the scroll ranges are twice the frame's size: 3840 by 2160.
        EXPECT_EQ(view.horizontalBar.maximum, 3840);
        EXPECT_EQ(view.verticalBar.maximum, 2160);
        // Centred at first: the image centre lies in the middle of the surface.
        const POINT centre = imageCentre();
        EXPECT_NEAR(centre.x, view.video.rect.x + view.video.rect.width / 2, 2);
        EXPECT_NEAR(centre.y, view.video.rect.y + view.video.rect.height / 2, 2);
        const WindowTest::ClientPicture shot = picture();
        save(shot, L"preview-200.png");
        // 60 and 40 pixels from the centre still lie inside the figure, which is 800 x 600 on
        // screen at 200%.
        EXPECT_TRUE(similarColour(shot.at(centre.x + 60, centre.y + 40), previewRed));

        // Scrolled to the left edge, then zoomed to 400: still at the left edge's relative place.
        view.scrollTo(0, view.verticalBar.start);
        // The centre of the visible range as a fraction of the whole range: the midpoint (start +
        // end + 1) / 2 over maximum + 1.
        const float before = (view.horizontalBar.start + view.horizontalBar.end + 1) / 2.0f / 3841.0f;
        window.displayZoom = 400;
        window.procPaint();
        // At 400% the horizontal range is 1920 x 4 = 7680.
        EXPECT_EQ(view.horizontalBar.maximum, 7680);
        const float after = (view.horizontalBar.start + view.horizontalBar.end + 1) / 2.0f / 7681.0f;
        EXPECT_NEAR(after, before, 0.01f);

        // Zoom 0 goes back to fitting the control, so the scroll bars disappear.
        window.displayZoom = 0;
        window.procPaint();
        EXPECT_FALSE(view.areScrollBarsShown());
    });
}

class RealInputPreviewWindowTest : public PreviewProgram {
protected:
    // RealInput places the pointer in screen coordinates, while the preview's layout is in
    // main-window client pixels.
    static POINT screen(POINT client)
    {
        ::ClientToScreen(mainWindow(), &client);
        return client;
    }
};

TEST_F(RealInputPreviewWindowTest, DraggingThePositionAnchorMovesTheObjectAsOneUndoStep)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter counter;
        const auto object = addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        Component::PreviewControl& view = preview().picture;
        const Component::PreviewControl::ImageRect image = view.updateImageRect();
        // Frame pixels per screen pixel. For example, a fitted image 960 pixels wide gives 2.0.
        const double scale = 1920.0 / (image.right - image.left);
        const POINT centre = screen(imageCentre());
        Effect::EffectItemNumber& x = item(*object, L"X");
        Effect::EffectItemNumber& y = item(*object, L"Y");
        ASSERT_EQ(x.values, std::vector<int>{0});

        // 40 pixels right: the X value follows live, scaled to frame pixels (hundredths).
        RealInput::pressAndMove(centre, 40, 0);
        // X is stored in hundredths of a frame pixel. At a scale of 2.0, 40 screen pixels give 40
        // x 2 x 100 = 8000.
        const int expected = static_cast<int>(std::lround(40 * scale * 100));
        ASSERT_EQ(x.values.size(), 1u);
        // The tolerance is one screen pixel's worth of hundredths plus 1, to allow for rounding of
        // the pointer position.
        EXPECT_NEAR(x.values[0], expected, scale * 100 + 1);
        const int dragged = x.values[0];
        // Arrow keys move the running drag one screen pixel each.
        RealInput::pressKeys({}, VK_RIGHT);
        RealInput::pressKeys({}, VK_RIGHT);
        EXPECT_NEAR(x.values[0] - dragged, 2 * scale * 100, 2);
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(100);
        EXPECT_EQ(y.values, std::vector<int>{0});
        // Releasing the button closes the undo group opened for the drag.
        EXPECT_FALSE(System::Singleton<Undo::UndoService>::get().isGroupOpen());

        // One undo step takes the whole drag back.
        System::Singleton<Undo::UndoService>::get().undo();
        EXPECT_EQ(item(*object, L"X").values, std::vector<int>{0});
        // Lets the frame rendered after the undo arrive before the next drag starts.
        waitForFrames(counter, counter.frames.size() + 1);

        // Shift keeps the axis of the larger movement: the vertical 12 pixels go. Wine's X11 driver
        // drops injected modifiers at the next pointer motion, so the Shift drag is one move, whose
        // message still carries Shift. The press comes at the first one's point: a click of its own.
        const RealInput::SingleClicks singleClicks;
        RealInput::moveTo(centre);
        RealInput::key(VK_SHIFT, false);
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        RealInput::moveTo({centre.x + 40, centre.y + 12});
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::key(VK_SHIFT, true);
        RealInput::pump(100);
        // The horizontal 40 pixels outweigh the vertical 12, so Shift keeps X and discards the Y
        // movement.
        EXPECT_NEAR(item(*object, L"X").values[0], expected, scale * 100 + 1);
        EXPECT_EQ(item(*object, L"Y").values, std::vector<int>{0});
    });
}

// A frame of the size the preview already shows is copied into the window's bitmap a band of
// rows at a time: on the screen, every stripe of the second frame shows where it lies. (A picture
// of the window draws the kept pixels on a target of its own, so only the screen shows the copy.)
TEST_F(RealInputPreviewWindowTest, ASecondFrameOfTheSameSizeShowsEveryRowWhereItLies)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        // A 640 x 360 frame in stripes of 40 rows gives 9 stripes.
        constexpr uint32_t width = 640;
        constexpr uint32_t height = 360;
        constexpr uint32_t stripe = 40;
        const auto frameOf = [](const std::function<uint32_t(uint32_t row)>& colour) {
            const std::shared_ptr<Media::ImageBuffer> image =
                Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, width, height);
            for (uint32_t y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(image->row(y));
                std::fill(row, row + width, 0xFF000000u | colour(y));
            }
            return Media::ImageBufferCapture::Frame{image, 1920, 1080};
        };
        const auto stripeColour = [](uint32_t row) {
            // Each stripe's colour is derived from its index n. For example, rows 40 to 79 (n = 1)
            // get 0x615DE2.
            const uint32_t n = row / stripe;
            return ((n * 97u) & 0xFFu) << 16 | ((n * 53u + 40u) & 0xFFu) << 8 | ((255u - n * 29u) & 0xFFu);
        };
        Component::PreviewControl& view = preview().picture;
        // The rows of the stripes that the screen shows wrong.
        const auto wrongRows = [&](const std::function<uint32_t(uint32_t row)>& colour) {
            const Component::PreviewControl::ImageRect image = view.updateImageRect();
            RECT area{};
            ::GetWindowRect(mainWindow(), &area);
            const WindowTest::ScreenPicture shot(area);
            const POINT origin = screen({view.video.rect.x, view.video.rect.y});
            // Screen pixels per frame row, from the image's shown height.
            const double scale = (image.bottom - image.top) / height;
            const int x = origin.x - area.left + static_cast<int>((image.left + image.right) / 2);
            std::vector<uint32_t> wrong;
            // Samples the middle row of each stripe: rows 20, 60, up to 340.
            for (uint32_t y = stripe / 2; y < height; y += stripe) {
                // Adding 0.5 aims at the middle of the frame row once it is scaled to screen
                // pixels.
                const int at = origin.y - area.top + static_cast<int>(image.top + (y + 0.5) * scale);
                if (!similarColour(shot.at(x, at), colour(y))) {
                    wrong.push_back(y);
                }
            }
            return wrong;
        };
        const auto waitForScreen = [&](const std::function<uint32_t(uint32_t row)>& colour) {
            const ULONGLONG end = ::GetTickCount64() + 20000;
            // Polls for at most 20 seconds until every stripe shows its colour, then returns the
            // rows that are still wrong.
            while (!wrongRows(colour).empty() && ::GetTickCount64() < end) {
                RealInput::pump(20);
            }
            return wrongRows(colour);
        };
        const auto grey = [](uint32_t) { return 0x808080u; };
        // The grey frame comes first, so the striped frame that follows has the same size as the
        // one already shown.
        view.showPlaybackFrame(frameOf(grey));
        ASSERT_TRUE(waitForScreen(grey).empty()) << "the first frame on the screen";
        view.showPlaybackFrame(frameOf(stripeColour));
        // Comparing with an empty vector prints the wrong rows if the check fails.
        EXPECT_EQ(waitForScreen(stripeColour), std::vector<uint32_t>{}) << "rows shown wrong";
    });
}

TEST_F(RealInputPreviewWindowTest, TheWheelStepsTheCursorOneFrame)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter counter;
        addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        RealInput::moveTo(screen(imageCentre()));
        // Two steps of the wheel towards the user advance the cursor one frame each, from 0 to 2.
        RealInput::wheel(-WHEEL_DELTA);
        RealInput::wheel(-WHEEL_DELTA);
        EXPECT_EQ(edit().getCurrentScene()->editState.cursorFrame, 2);
        RealInput::wheel(WHEEL_DELTA);
        RealInput::wheel(WHEEL_DELTA);
        // Three steps back from 2 stop at frame 0, so the third does not take the cursor below 0.
        RealInput::wheel(WHEEL_DELTA);
        EXPECT_EQ(edit().getCurrentScene()->editState.cursorFrame, 0);
    });
}

TEST_F(RealInputPreviewWindowTest, TheCameraViewHandleExplainsItselfAndADoubleClickFocusesTheCamera)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter counter;
        // A camera over layer 0 and a focused picture on the layer below it.
        std::shared_ptr<Edit::Object> camera;
        std::shared_ptr<Edit::Object> picture;
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.layersChanged = true;
            scope.contentChanged = true;
            camera = scope.getScene().addObject(0, 0, 99);
            // The camera object is given a layer range, and the figure is placed on layer 1, below
            // it.
            camera->hasLayerRange = true;
            camera->effects = {System::Singleton<Effect::EffectService>::get().createEffect(L"カメラ制御")};
            picture = scope.getScene().addObject(1, 0, 99);
            picture->effects = {std::make_shared<FillInput>(std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}, 400, 300),
                                System::Singleton<Effect::EffectService>::get().createEffect(L"標準描画")};
        }
        edit().getFocus().setFocusObject(picture);
        ASSERT_TRUE(waitForFrames(counter, 1));
        Component::PreviewVideoControl& video = preview().picture.video;
        const auto findToggle = [&video] {
            return std::find_if(video.anchors.begin(), video.anchors.end(),
                                [](const Anchor::AnchorItem& a) { return a.id == Anchor::AnchorItem::cameraButtonId; });
        };
        // Polls for up to 500 x 20 ms = 10 seconds until the frame carries the camera's handle
        // anchor.
        for (int i = 0; i < 500 && findToggle() == video.anchors.end(); ++i) {
            RealInput::pump(20);
        }
        const auto toggle = findToggle();
        ASSERT_NE(toggle, video.anchors.end()) << "the camera publishes its view handle; anchors "
                                               << video.anchors.size() << ", frames " << counter.frames.size();
        // The handle is given by two vertices, and the pointer goes to their midpoint.
        ASSERT_EQ(toggle->screenVertices.size(), 2u);
        const POINT onToggle =
            screen({video.rect.x + static_cast<LONG>((toggle->screenVertices[0].x + toggle->screenVertices[1].x) / 2),
                    video.rect.y + static_cast<LONG>((toggle->screenVertices[0].y + toggle->screenVertices[1].y) / 2)});

        // Resting on the handle shows what it does and what its colours mean.
        const std::wstring explained =
            L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点(自由移動)";
        // Moving first to a neighbouring pixel makes the second move a real change of position
        // onto the handle.
        RealInput::moveTo({onToggle.x + 1, onToggle.y});
        RealInput::moveTo(onToggle);
        // Waits for up to 250 x 20 ms = 5 seconds for the tooltip to appear.
        for (int i = 0; i < 250 && !Window::ToolTips::isShown(); ++i) {
            RealInput::pump(20);
        }
        ASSERT_TRUE(Window::ToolTips::isShown());
        EXPECT_EQ(video.hoverText(), explained);
        EXPECT_EQ(WindowTest::toolTipText(), explained);
        // The tooltip is a window of its own, so the whole screen is captured rather than the main
        // window.
        const WindowTest::ScreenPicture shot({0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
        shot.save(L"preview-camera-tooltip.png");

        // A double click where no handle lies focuses the camera that owns the view.
        const Component::PreviewControl::ImageRect image = preview().picture.updateImageRect();
        // 12 pixels in from the image's bottom-left corner, in screen coordinates for the clicks.
        const POINT empty = screen(
            {video.rect.x + static_cast<LONG>(image.left) + 12, video.rect.y + static_cast<LONG>(image.bottom) - 12});
        RealInput::moveTo(empty);
        // findAnchorAt takes coordinates inside the video control, so the control's origin is left
        // out here.
        ASSERT_EQ(video.findAnchorAt(static_cast<float>(image.left + 12), static_cast<float>(image.bottom - 12)),
                  nullptr);
        RealInput::clickAt(empty);
        EXPECT_EQ(edit().getCurrentScene()->editState.focusObject, picture) << "a single click changes nothing";
        // The second click at the same point forms a double click, which moves the focus to the
        // camera.
        RealInput::clickAt(empty);
        EXPECT_EQ(edit().getCurrentScene()->editState.focusObject, camera);
    });
}

} // namespace
} // namespace ComponentTest
