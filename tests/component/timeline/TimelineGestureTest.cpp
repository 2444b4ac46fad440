#include "TimelineFixture.h"

#include "../../control/ControlFixture.h"
#include "edit/EditCommand.h"
#include "window/WindowMouseService.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

bool closeTo(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// Where an object lies and its middle points.
struct Shape {
    int layer;
    int start;
    int end;
    std::vector<int> points;
};

bool operator==(const Shape& a, const Shape& b)
{
    return a.layer == b.layer && a.start == b.start && a.end == b.end && a.points == b.points;
}

std::ostream& operator<<(std::ostream& out, const Shape& shape)
{
    out << "layer " << shape.layer << " " << shape.start << ".." << shape.end << " points";
    for (int point : shape.points) {
        out << " " << point;
    }
    return out;
}

// Each gesture of the object area, pressed, dragged and ended with real input. They move the
// real pointer: the suite runs alone.
class RealInputTimelineGestureTest : public TimelineFixture {
protected:
    RealInputTimelineGestureTest()
    {
        // The scene runs to frame 2999, far from the objects the tests change.
        add(EditTest::videoInputName, 9, 2900, 2999);
        object = add(EditTest::videoInputName, 1, 300, 399);
        Edit::EditCommand::createSection(object, 350);
        RealInput::bringToFront(mainWindow());
    }

    Shape shape() const { return {object->layer, object->start, object->end, object->points}; }

    // A press and moves in steps, the button and the key still down.
    void press(POINT from, POINT to, WORD key = 0)
    {
        moveHolding(from, key);
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 5; ++step) {
            moveHolding({from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5}, key);
        }
    }

    // How many pixels of a column of a row show a colour.
    int litInColumn(const WindowTest::ClientPicture& shot, int x, int layer, const char* key)
    {
        const int top = (layer - view().displayLayer) * timeline().layerHeight;
        int lit = 0;
        for (int y = top + 8; y < top + timeline().layerHeight - 1; ++y) {
            lit += closeTo(shot.at(area().rect.x + x, area().rect.y + y), ControlTest::styleColor(key), 40) ? 1 : 0;
        }
        return lit;
    }

    std::shared_ptr<Edit::Object> object;
};

// However it ends, a gesture that changes the object leaves its change as one undo step and no
// open group behind.
TEST_F(RealInputTimelineGestureTest, EachObjectGestureIsOneUndoStepHoweverItEnds)
{
    // The object spans 300..399 with a middle point at 350 (50 after the start).
    const Shape before{1, 300, 399, {50}};
    ASSERT_EQ(shape(), before);
    struct Gesture {
        const char* name;
        int from;
        int to;
        int toLayer;
        WORD key;
        Shape after;
    };
    const Gesture gestures[] = {
        {"move", 330, 360, 2, 0, {2, 330, 429, {50}}},
        {"trim the start", 301, 331, 1, 0, {1, 330, 399, {20}}},
        {"trim the end", 398, 428, 1, 0, {1, 300, 429, {50}}},
        {"the middle point alone", 350, 380, 1, 0, {1, 300, 399, {80}}},
        {"the middle point with the left part", 349, 379, 1, VK_SHIFT, {1, 330, 399, {50}}},
        {"the middle point with the right part", 351, 381, 1, VK_SHIFT, {1, 300, 429, {80}}},
    };
    enum class Ending { Release, CaptureLost, Cancel };
    const std::pair<Ending, const char*> endings[] = {
        {Ending::Release, "released"}, {Ending::CaptureLost, "capture lost"}, {Ending::Cancel, "cancelled"}};
    // Each ending presses at the same point again.
    const RealInput::SingleClicks singleClicks;
    for (const Gesture& gesture : gestures) {
        for (const auto& [ending, endingName] : endings) {
            SCOPED_TRACE(std::string(gesture.name) + ", " + endingName);
            press(at(gesture.from, 1), at(gesture.to, gesture.toLayer), gesture.key);
            EXPECT_TRUE(area().isGestureRunning());
            EXPECT_TRUE(undo().isGroupOpen()) << "the group is open from the press";
            EXPECT_EQ(shape(), gesture.after);
            switch (ending) {
            case Ending::Release:
                RealInput::button(MOUSEEVENTF_LEFTUP);
                break;
            case Ending::CaptureLost:
                ::ReleaseCapture();
                RealInput::pump(30);
                break;
            case Ending::Cancel:
                System::Singleton<Window::WindowMouseService>::get().getPress().cancelDrag();
                break;
            }
            EXPECT_FALSE(undo().isGroupOpen()) << "an open group would block every shortcut";
            RealInput::button(MOUSEEVENTF_LEFTUP);
            if (gesture.key != 0) {
                RealInput::key(gesture.key, true);
            }
            RealInput::pump(30);
            EXPECT_FALSE(area().isGestureRunning());
            EXPECT_FALSE(undo().isGroupOpen());
            EXPECT_EQ(shape(), gesture.after) << "the change stays";
            undo().undo();
            EXPECT_EQ(shape(), before) << "one undo puts all of it back";
        }
    }
}

// Arrow keys step what the gesture holds by a frame, without snapping, inside the same step.
TEST_F(RealInputTimelineGestureTest, ArrowKeysStepWhatTheGestureHoldsWithinItsStep)
{
    const Shape before{1, 300, 399, {50}};
    struct Case {
        const char* name;
        int from;
        int to;
        Shape after;
    };
    const Case cases[] = {
        {"move", 330, 360, {1, 331, 430, {50}}},
        {"trim the start", 301, 331, {1, 331, 399, {19}}},
        {"the middle point", 350, 380, {1, 300, 399, {81}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(at(c.from, 1), at(c.to, 1));
        RealInput::pressKeys({}, VK_RIGHT);
        RealInput::pressKeys({}, VK_RIGHT);
        RealInput::pressKeys({}, VK_LEFT);
        EXPECT_EQ(shape(), c.after);
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(30);
        EXPECT_FALSE(undo().isGroupOpen());
        undo().undo();
        EXPECT_EQ(shape(), before) << "keys and drag are one step";
    }
}

TEST_F(RealInputTimelineGestureTest, ARunningGestureMarksWhatItHolds)
{
    struct Case {
        const char* name;
        int from;
        int to;
        // The column of the mark once the pointer is at `to`.
        int markFrame;
    };
    const Case cases[] = {
        {"the start", 301, 321, 320},
        {"the end", 398, 418, 419},
        {"the middle point", 350, 370, 370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(at(c.from, 1), at(c.to, 1));
        const auto shot = picture();
        save(shot, (std::wstring(L"timeline-gesture-") + std::to_wstring(c.from) + L".png").c_str());
        const int markX = static_cast<int>(timeline().px(c.markFrame));
        EXPECT_GE(litInColumn(shot, markX, 1, "BorderSelect"), 10) << "the mark at frame " << c.markFrame;
        EXPECT_EQ(litInColumn(shot, markX - 15, 1, "BorderSelect"), 0) << "and nowhere else";
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(30);
        undo().undo();
    }
}

TEST_F(RealInputTimelineGestureTest, ABandIsDrawnWhileItSelectsAndOpensNoUndoGroup)
{
    const auto other = add(EditTest::audioInputName, 3, 150, 249);
    press(at(120, 3), at(260, 5), VK_CONTROL);
    EXPECT_TRUE(other->selected);
    EXPECT_FALSE(undo().isGroupOpen()) << "a selection is no document change";
    const auto during = picture();
    save(during, L"timeline-band.png");
    // The band's left side crosses the empty row of layer 4.
    const int left = static_cast<int>(timeline().px(120));
    EXPECT_GE(litInColumn(during, left, 4, "BorderSelect") + litInColumn(during, left + 1, 4, "BorderSelect"), 5);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::key(VK_CONTROL, true);
    RealInput::pump(30);
    EXPECT_FALSE(other->selected) << "the selection lasts while Ctrl is held";
    const auto after = picture();
    EXPECT_EQ(litInColumn(after, left, 4, "BorderSelect") + litInColumn(after, left + 1, 4, "BorderSelect"), 0)
        << "the band goes with the gesture";
}

TEST_F(RealInputTimelineGestureTest, TheCursorAndPanGesturesMoveTheViewWithoutAnUndoGroup)
{
    // From empty space on layer 5: the cursor follows the pointer.
    press(at(100, 5), at(200, 5));
    EXPECT_EQ(view().cursorFrame, 200);
    EXPECT_TRUE(area().isGestureRunning());
    EXPECT_FALSE(undo().isGroupOpen());
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    EXPECT_FALSE(area().isGestureRunning());

    // A right drag pans, even over an object.
    timeline().setView(0, 500, view().cursorFrame);
    // One pixel a frame: the content follows the pointer 50 frames to the left.
    const POINT from = at(550, 1);
    RealInput::moveTo(from);
    RealInput::button(MOUSEEVENTF_RIGHTDOWN);
    for (int step = 1; step <= 5; ++step) {
        RealInput::moveTo({from.x - 10 * step, from.y});
    }
    EXPECT_EQ(view().displayFrame, 550);
    EXPECT_FALSE(undo().isGroupOpen());
    RealInput::button(MOUSEEVENTF_RIGHTUP);
    RealInput::pump(30);
    EXPECT_EQ(object->start, 300) << "no object moved";
}

TEST_F(RealInputTimelineGestureTest, AWindowRebuiltDuringAGestureClosesItsGroup)
{
    press(at(330, 1), at(360, 1));
    ASSERT_TRUE(undo().isGroupOpen());
    ASSERT_EQ(object->start, 330);
    timeline_.reset();
    EXPECT_FALSE(undo().isGroupOpen());
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    undo().undo();
    EXPECT_EQ(object->start, 300) << "the part done before is one step";
}

} // namespace
} // namespace ComponentTest
