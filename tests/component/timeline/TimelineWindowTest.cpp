/*
 * Exercises the timeline window with real input: wheel zoom and scroll, the scroll bar and its
 * strip, each scene's own view, the tempo dialog, clicks on the time gauge and floating. It also
 * covers the main window's caption and the clamping of view values loaded from a project file. The
 * menu-driven tests go through chooseInWindowMenu, which picks a context-menu command by its
 * caption through the popup chooser seam. Fields such as view().zoom, displayFrame and the scroll
 * bars' start are read directly after each action. With a zoom of 10000, one frame is one pixel,
 * which the expected frame values rely on.
 */
#include "TimelineFixture.h"

#include "../../support/DialogDriver.h"
#include "../../window/MenuItems.h"
#include "component/status/StatusComponent.h"
#include "component/timeline/TimeGaugeControl.h"
#include "dialog/DialogTemplate.h"
#include "setting/SettingService.h"
#include "support/EditHookScript.h"

#include <cmath>
#include <fstream>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// They move the real pointer: the suite runs alone.
class RealInputTimelineTest : public TimelineFixture {
protected:
    // Frames 0..5999 on layer 0 give the view room to scroll and zoom.
    RealInputTimelineTest()
    {
        // A long scene, so that the view can scroll and zoom.
        add(EditTest::videoInputName, 0, 0, 5999);
        RealInput::bringToFront(mainWindow());
    }

    // The pointer is moved before Ctrl goes down, the same order the gauge test uses for Shift.
    // Ctrl is released afterwards so that later steps run without it.
    void ctrlWheel(POINT at, int delta)
    {
        RealInput::moveTo(at);
        RealInput::key(VK_CONTROL, false);
        RealInput::wheel(delta);
        RealInput::key(VK_CONTROL, true);
    }

    // The seam answers the popup with the command found under the caption and lives only for the
    // menu call. The pump after it lets the window handle what the command set off.
    void chooseInWindowMenu(const wchar_t* caption)
    {
        {
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(),
                [caption](HMENU menu, POINT) { return WindowTest::findCommand(menu, caption); });
            timeline().procContextMenu(0, 0);
        }
        RealInput::pump(50);
    }
};

// At zoom 10000, frame 1000 is at x 0, so x 300 shows frame 1300.
TEST_F(RealInputTimelineTest, CtrlWheelZoomsAroundTheFrameUnderThePointer)
{
    const int x = 300;
    // Away from frame 0, so that no zoom step is clamped there.
    timeline().setView(0, 1000, 0);
    const int64_t before = timeline().frameAt(x);
    ASSERT_EQ(before, 1300);
    // One notch up goes from 10000 to 15000 and keeps the frame under x within a frame. Two
    // notches down then pass 10000 and end at 7500, with rounding allowed to drift up to two
    // frames.
    ctrlWheel(areaPoint(x, 10), 120);
    EXPECT_EQ(view().zoom.value, 15000);
    EXPECT_NEAR(static_cast<double>(timeline().frameAt(x)), static_cast<double>(before), 1.0);
    EXPECT_EQ(timeline().zoomGauge.litCount, 20);
    ctrlWheel(areaPoint(x, 10), -120);
    ctrlWheel(areaPoint(x, 10), -120);
    EXPECT_EQ(view().zoom.value, 7500);
    EXPECT_NEAR(static_cast<double>(timeline().frameAt(x)), static_cast<double>(before), 2.0);
}

// One notch scrolls 100 pixels, which is 100 frames at this zoom, and the horizontal bar's start
// follows.
TEST_F(RealInputTimelineTest, TheWheelScrollsAHundredPixels)
{
    RealInput::moveTo(areaPoint(200, 10));
    RealInput::wheel(-120);
    EXPECT_EQ(view().displayFrame, 100);
    RealInput::wheel(-120);
    EXPECT_EQ(view().displayFrame, 200);
    RealInput::wheel(120);
    EXPECT_EQ(view().displayFrame, 100);
    EXPECT_EQ(timeline().horizontalBar.start, 100) << "the bar follows";
    // Over the time gauge too, once the wheel's latch on the rows has passed.
    const auto& gauge = *timeline().timeGauge;
    RealInput::moveTo(clientPoint(gauge.rect.x + 100, gauge.rect.y + 5));
    // The first wheel stays tied to the rows for a while, so the notch over the gauge needs a
    // pause before it scrolls.
    RealInput::wheelAfterPause(120);
    EXPECT_EQ(view().displayFrame, 0);
}

// Dragging the thumb 60 pixels to the right scrolls the view, and the bar's start matches the
// first frame afterwards.
TEST_F(RealInputTimelineTest, DraggingTheScrollBarThumbScrolls)
{
    const Window::Rect thumb = timeline().horizontalBar.bar.thumbRect;
    ASSERT_GT(thumb.width, 0);
    const POINT from = clientPoint(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    drag(from, {from.x + 60, from.y});
    EXPECT_GT(view().displayFrame, 0);
    EXPECT_EQ(timeline().horizontalBar.start, view().displayFrame);
}

// The strip rect is held by reference, so it shows each new layout. The same menu caption toggles
// the strip up and then down again.
TEST_F(RealInputTimelineTest, TheScrollStripMovesAboveTheLayersAndBack)
{
    const Window::Rect& strip = timeline().horizontalBar.rect;
    const int bottom = timeline().rect.y + timeline().rect.height;
    EXPECT_EQ(strip.y + strip.height, bottom);
    const int verticalHeight = timeline().verticalBar.rect.height;

    chooseInWindowMenu(L"スクロールバーを上側に表示");
    EXPECT_EQ(timeline().settings.displayScrollBarUp, 1);
    EXPECT_EQ(strip.y, timeline().rect.y);
    EXPECT_EQ(timeline().zoomGauge.rect.y, timeline().rect.y);
    // With the strip at the top, the zoom gauge shares its row and the time gauge starts one
    // scroll-bar height lower.
    EXPECT_EQ(timeline().timeGauge->rect.y, timeline().rect.y + timeline().scrollBarSize);
    EXPECT_EQ(timeline().verticalBar.rect.height, verticalHeight) << "the vertical bar keeps its place";
    const auto shot = picture();
    save(shot, L"timeline-scroll-strip-up.png");
    // The strip's track at the top, the layer rows at the bottom.
    EXPECT_NE(shot.at(strip.x + strip.width / 2, strip.y + strip.height / 2),
              shot.at(strip.x + strip.width / 2, bottom - 5));

    chooseInWindowMenu(L"スクロールバーを上側に表示");
    EXPECT_EQ(strip.y + strip.height, bottom);
}

// Scene 0 gets zoom 20000 and first frame 400. The hook accepts the scene dialog, so the new scene
// opens with zoom 10000.
TEST_F(RealInputTimelineTest, EachSceneKeepsItsZoomAndFirstFrameAcrossTheSceneButton)
{
    view().zoom.value = 20000;
    timeline().setZoom(view().zoom);
    timeline().setView(0, 400, 0);
    Support::scriptHooks(edit()).showSceneDialog = [](const std::wstring&, Edit::SceneSettings&, bool) { return true; };
    edit().getSceneCommands().createNewScene();
    const int second = edit().getCurrentScene()->getId();
    ASSERT_NE(second, 0);
    add(EditTest::videoInputName, 0, 0, 3000);
    timeline().setView(0, 1000, 0);
    EXPECT_EQ(view().zoom.value, 10000);

    // A left click on the scene button opens the scene list, and the seam picks the scene by its
    // name.
    const auto pickScene = [&](const std::wstring& name) {
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [name](HMENU menu, POINT) { return WindowTest::findCommand(menu, name.c_str()); });
        const Window::Rect& button = timeline().sceneButton.rect;
        RealInput::clickAt(clientPoint(button.x + button.width / 2, button.y + button.height / 2));
        RealInput::pump(50);
    };
    // Back on scene 0, its zoom, first frame, button caption and bar start all come back.
    pickScene(edit().getSceneName(0));
    EXPECT_EQ(edit().getCurrentScene()->getId(), 0);
    EXPECT_EQ(view().zoom.value, 20000);
    EXPECT_EQ(view().displayFrame, 400);
    EXPECT_EQ(timeline().sceneButton.caption, edit().getCurrentScene()->name);
    EXPECT_EQ(timeline().horizontalBar.start, 400);

    pickScene(edit().getSceneName(second));
    EXPECT_EQ(edit().getCurrentScene()->getId(), second);
    EXPECT_EQ(view().zoom.value, 10000);
    EXPECT_EQ(view().displayFrame, 1000);
}

TEST_F(RealInputTimelineTest, TheTempoDialogStoresItsValuesInTheSceneAndTheNewSceneDefaults)
{
    // The driver's single step fills the dialog's three edit boxes and presses OK, so a step count
    // of 1 shows the dialog ran once.
    Support::DialogDriver driver({[](HWND dialog) {
        const auto edits = Support::DialogDriver::findChildren(dialog, L"Edit");
        ASSERT_EQ(edits.size(), 3u);
        ::SetWindowTextW(edits[0], L"140.5");
        ::SetWindowTextW(edits[1], L"3");
        ::SetWindowTextW(edits[2], L"-1.25");
        Support::DialogDriver::command(dialog, Dialog::DialogTemplate::okId);
    }});
    chooseInWindowMenu(L"グリッド(BPM)の設定");
    EXPECT_EQ(driver.getStepCount(), 1u);
    EXPECT_FLOAT_EQ(view().tempoBeatPerMinute, 140.5f);
    EXPECT_EQ(view().tempoBeatTime, 3);
    EXPECT_FLOAT_EQ(view().tempoOffsetTime, -1.25f);
    // The same values also become the defaults stored in the setting service.
    const auto& defaults = System::Singleton<Setting::SettingService>::get();
    EXPECT_FLOAT_EQ(defaults.tempoBeatPerMinute, 140.5f);
    EXPECT_EQ(defaults.tempoBeatTime, 3);
    EXPECT_FLOAT_EQ(defaults.tempoOffsetTime, -1.25f);
}

// The view starts at frame 0 with one frame per pixel, so a click 120 pixels into the gauge puts
// the cursor at frame 120, and -1 means no range yet.
TEST_F(RealInputTimelineTest, AClickOnTheGaugeMovesTheCursorAndShiftExtendsARange)
{
    const auto& gauge = *timeline().timeGauge;
    RealInput::clickAt(clientPoint(gauge.rect.x + 120, gauge.rect.y + 5));
    EXPECT_EQ(view().cursorFrame, 120);
    EXPECT_EQ(view().rangeStart, -1);
    // The pointer moves first: under Wine a pointer motion takes the modifier state of the X
    // server, which never saw the injected key.
    const POINT next = clientPoint(gauge.rect.x + 300, gauge.rect.y + 5);
    RealInput::moveTo(next);
    // A Shift-click extends a range from the previous cursor at 120 to the clicked frame 300.
    RealInput::key(VK_SHIFT, false);
    RealInput::clickAt(next);
    RealInput::key(VK_SHIFT, true);
    EXPECT_EQ(view().cursorFrame, 300);
    EXPECT_EQ(view().rangeStart, 120);
    EXPECT_EQ(view().rangeEnd, 300);
}

// The tempo grid is switched on first so the test can see whether settings survive the rebuild;
// after merge() the window is docked again with the view unchanged.
TEST_F(RealInputTimelineTest, FloatingRebuildsTheWindowWithItsSettingsAndView)
{
    timeline().setView(0, 700, 0);
    chooseInWindowMenu(L"グリッド(BPM)の表示");
    ASSERT_EQ(timeline().settings.tempoGrid, 1);
    chooseInWindowMenu(L"ウィンドウを分離");
    RealInput::pump(100);
    ASSERT_TRUE(timeline().isFloating());
    EXPECT_EQ(timeline().settings.tempoGrid, 1) << "its settings came back from the section";
    EXPECT_EQ(view().displayFrame, 700) << "the view is the scene's";
    EXPECT_EQ(timeline().horizontalBar.start, 700);
    EXPECT_GT(timeline().objectArea->rect.width, 0);
    timeline().merge();
    RealInput::pump(100);
    EXPECT_FALSE(timeline().isFloating());
    EXPECT_EQ(view().displayFrame, 700);
}

// The caption names the project file after a load and after a save under a new name.
class TimelineCaptionTest : public TimelineFixture {
protected:
    // GetWindowTextW writes at most 259 characters plus the terminating null, so the text fits the
    // buffer.
    std::wstring caption()
    {
        wchar_t text[260]{};
        ::GetWindowTextW(mainWindow(), text, 260);
        return text;
    }

    // Keeps a status component singleton in place for as long as each test runs.
    System::SingletonHolder<Component::StatusComponent> status_;
};

// Each save under a new name renames the caption, and loading the first file brings its name back.
TEST_F(TimelineCaptionTest, TheCaptionFollowsLoadAndSaveAs)
{
    const std::filesystem::path first = install_.data() / L"first.svp2";
    const std::filesystem::path second = install_.data() / L"second project.svp2";
    add(EditTest::videoInputName, 0, 0, 99);
    Support::scriptHooks(edit()).showSaveFileDialog = [&](const std::wstring&) {
        return std::optional(first.wstring());
    };
    ASSERT_TRUE(edit().getProjectCommands().saveProjectAs());
    EXPECT_EQ(caption(), L"first.svp2");
    Support::scriptHooks(edit()).showSaveFileDialog = [&](const std::wstring&) {
        return std::optional(second.wstring());
    };
    ASSERT_TRUE(edit().getProjectCommands().saveProjectAs());
    EXPECT_EQ(caption(), L"second project.svp2");
    ASSERT_TRUE(edit().getProjectCommands().loadProject(first.wstring()));
    EXPECT_EQ(caption(), L"first.svp2");
}

// The file carries a zoom of 12345 and extreme frame, layer and cursor values. The load must
// replace the zoom with 10000, raise the first frame to 0 and keep the layer between 0 and
// layerExtent.
TEST_F(TimelineCaptionTest, AHostileViewFromAProjectFileIsClampedIntoTheScene)
{
    const std::filesystem::path file = install_.data() / L"hostile.svp2";
    std::ofstream(file, std::ios::binary)
        << "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\nvideo.scale=1\n"
           "display.zoom=12345\n"
           "display.frame=-2147483648\ndisplay.layer=2147483647\ncursor.frame=999999999\n[0]\nlayer=0\nframe=0,99\n"
           "[0.0]\neffect.name="
        << System::wideToUtf8(EditTest::blurName) << "\n";
    ASSERT_TRUE(edit().getProjectCommands().loadProject(file.wstring()));
    EXPECT_EQ(view().zoom.value, 10000);
    EXPECT_EQ(view().displayFrame, 0);
    EXPECT_GE(view().displayLayer, 0);
    EXPECT_LE(view().displayLayer, timeline().layerExtent.value);
    // The vertical bar's start has to agree with the clamped first layer.
    EXPECT_EQ(timeline().verticalBar.start, view().displayLayer);
    // Zooming from there stays on the table and keeps the pixels finite.
    timeline().zoomAround(Component::EditComponent::stepZoom(view().zoom.value, 100), 0);
    EXPECT_EQ(view().zoom.value, 100000);
    EXPECT_EQ(timeline().px(99), 990);
}

} // namespace
} // namespace ComponentTest
