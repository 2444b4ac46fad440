/*
 * Tests the timeline's time ruler. The first part checks its label and tick arithmetic directly on
 * the static functions. The second part drives it with real input over a 600-frame scene, checking
 * range clearing by double click and by menu, cursor moves, and whether a range set by commands
 * appears in the pixels on screen.
 */
#include "TimelineFixture.h"

#include "../../window/MenuItems.h"
#include "component/timeline/TimeGaugeControl.h"
#include "edit/EditCommand.h"

#include <string>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

TEST(TimeGaugeText, LabelsReadTheTimeOfTheFrameAtTheScenesRate)
{
    struct Case {
        int64_t frame;
        int rate;
        int scale;
        const wchar_t* text;
    };
    // Labels are truncated, not rounded. For example, 100 frames at 30000/1001 is 3.3366 seconds,
    // which shows as 03.33, and 107892 frames is 3599.9964 seconds, which shows as 59:59.99. The
    // last case shows the hours field growing past two digits.
    const Case cases[] = {
        {0, 30, 1, L"00:00:00.00"},
        {1800, 30, 1, L"00:01:00.00"},
        {45, 30, 1, L"00:00:01.50"},
        {108000, 30, 1, L"01:00:00.00"},
        {100, 30000, 1001, L"00:00:03.33"},
        {1800, 30000, 1001, L"00:01:00.06"},
        {107892, 30000, 1001, L"00:59:59.99"},
        {0x3fffffff, 1, 1, L"298261:37:03.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Component::TimeGaugeControl::labelText(c.frame, c.rate, c.scale), c.text) << c.frame << " " << c.rate;
    }
}

TEST(TimeGaugeText, TicksFollowTheZoomAndTheDisplayScale)
{
    struct Case {
        int zoom;
        float scale;
        int64_t step;
    };
    // The expected steps fit 100000 / zoom times the scale, with 12.5 going up to 13. For example,
    // 10000 at 1.5 gives 15.
    const Case cases[] = {{10000, 1.0f, 10}, {100000, 1.0f, 1},  {20, 1.0f, 5000},
                          {10000, 1.5f, 15}, {10000, 1.25f, 13}, {100000, 2.0f, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(Component::TimeGaugeControl::tickStep(c.zoom, c.scale), c.step) << c.zoom << " " << c.scale;
    }
}

// The ruler over a scene of 600 frames, driven with real input and read from the screen. They
// move the real pointer: the suite runs alone.
class RealInputTimeGaugeTest : public TimelineFixture {
protected:
    RealInputTimeGaugeTest()
    {
        // One object spans frames 0 to 599, so the scene is 600 frames long.
        add(EditTest::videoInputName, 0, 0, 599);
        RealInput::bringToFront(mainWindow());
    }

    Component::TimeGaugeControl& gauge() { return *timeline().timeGauge; }
    POINT gaugePoint(int x) { return clientPoint(gauge().rect.x + x, gauge().rect.y + 5); }
    void doubleClick(POINT point)
    {
        RealInput::clickAt(point);
        RealInput::clickAt(point);
    }
    void setRange(int start, int end)
    {
        view().rangeStart = start;
        view().rangeEnd = end;
        // The range is written straight into the view, so the gauge is repainted here to show it.
        gauge().procPaint();
    }
    // What the screen shows of the ruler's lower half at a frame between ticks.
    uint32_t shownBand(int x)
    {
        POINT corner = clientPoint(gauge().rect.x, gauge().rect.y);
        const WindowTest::ScreenPicture shot(
            {corner.x, corner.y, corner.x + gauge().rect.width, corner.y + gauge().rect.height});
        // The row two pixels above the gauge's bottom edge is where the range shading is read.
        return shot.at(x, gauge().rect.height - 2);
    }
    // The band at frame 155 once the gauge's repaint has changed it from before (a loaded machine
    // repaints late); before itself when no repaint came within five seconds.
    uint32_t shownBandOnceItLeaves(uint32_t before)
    {
        uint32_t shown = before;
        // The loop waits at most 100 pumps of 50 ms, five seconds in all, and stops as soon as the
        // pixel changes.
        for (int i = 0; i < 100 && shown == before; ++i) {
            RealInput::pump(50);
            shown = shownBand(155);
        }
        return shown;
    }
};

TEST_F(RealInputTimeGaugeTest, ADoubleClickClearsTheRangeButNotWithShift)
{
    setRange(100, 200);
    doubleClick(gaugePoint(300));
    // -1 in both ends means no range.
    EXPECT_EQ(view().rangeStart, -1);
    EXPECT_EQ(view().rangeEnd, -1);

    setRange(100, 200);
    const POINT point = RealInput::beside(gaugePoint(300));
    RealInput::moveTo(point);
    RealInput::key(VK_SHIFT, false);
    doubleClick(point);
    RealInput::key(VK_SHIFT, true);
    // With Shift held the double click must not clear the range. It only has to leave both ends
    // set.
    EXPECT_GE(view().rangeStart, 0);
    EXPECT_GE(view().rangeEnd, 0);

    // A single press moves the cursor and keeps the range.
    setRange(100, 200);
    RealInput::clickAt(gaugePoint(450));
    // The test expects a click 450 pixels in to land on frame 450.
    EXPECT_EQ(view().cursorFrame, 450);
    EXPECT_EQ(view().rangeStart, 100);
}

TEST_F(RealInputTimeGaugeTest, ARangeChangedElsewhereShowsOnTheGauge)
{
    const uint32_t none = shownBand(155);
    edit().getFocus().setCursorFrame(100);
    RealInput::pump(50);
    Edit::EditCommand::setRangeStartAtCursor();
    ASSERT_EQ(view().rangeStart, 100);
    // Frame 155 lies inside the new range, which starts at 100.
    const uint32_t selected = shownBandOnceItLeaves(none);
    EXPECT_NE(selected, none);
    EXPECT_NE(shownBand(55), selected) << "frames outside the range are shaded apart";
    Edit::EditCommand::clearRange();
    EXPECT_EQ(shownBandOnceItLeaves(selected), none);
}

TEST_F(RealInputTimeGaugeTest, TheMenuClearsTheRangeAndIsGreyedWithoutOne)
{
    bool grayed = false;
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
        const int32_t id = WindowTest::findCommand(menu, L"フレーム範囲選択を解除");
        grayed = WindowTest::isGrayed(menu, id);
        // With no range the item is greyed and the menu is dismissed. Otherwise the clear command
        // is chosen.
        return grayed ? 0 : id;
    });
    RealInput::clickAt(gaugePoint(300), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    RealInput::pump(50);
    EXPECT_TRUE(grayed);

    setRange(100, 200);
    int heardStart = 0;
    int heardEnd = 0;
    // The subclass makes addListener reachable so the test can hear the range event.
    struct Listener : Event::EventInstance {
        explicit Listener(Event::EventService& events) : EventInstance(events) {}
        using EventInstance::addListener;
    } listener(edit().getEvents());
    listener.addListener<Event::ListenerType::FrameRangeSelection>([&](int start, int end) {
        heardStart = start;
        heardEnd = end;
    });
    RealInput::clickAt(gaugePoint(300), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    RealInput::pump(50);
    EXPECT_FALSE(grayed);
    EXPECT_EQ(view().rangeStart, -1);
    EXPECT_EQ(view().rangeEnd, -1);
    // The listeners start at 0, so -1 here shows that the clear sent the event with both ends at
    // -1.
    EXPECT_EQ(heardStart, -1);
    EXPECT_EQ(heardEnd, -1);
}

} // namespace
} // namespace ComponentTest
