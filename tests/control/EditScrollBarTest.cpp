#include "ControlFixture.h"

#include "control/EditControl.h"
#include "control/EditScrollBarControl.h"
#include "control/SmallControls.h"
#include "resource/TextFormat.h"

#include <cmath>
#include <string>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// An editor 280 x 100 of forty lines with its bar at its right inside a host rectangle.
class EditScrollBarTest : public ControlFixture {
protected:
    EditScrollBarTest()
    {
        for (int line = 0; line < 40; ++line) {
            edit.text += L"line " + std::to_wstring(line) + L"\n";
        }
        edit.updateTextLayout();
        edit.updateScroll();
    }

    int lineHeight() const { return static_cast<int>(std::ceil(edit.textFormat->getHeight())); }

    Control::RectControl host{container(), 20, 20, 300, 100};
    Control::EditControl edit{host, 0, 280};
    Control::EditScrollBarControl bar{host, edit, 280, 20};
};

TEST_F(EditScrollBarTest, TheBarSpansTheTextAndShowsTheEditorsWindow)
{
    EXPECT_EQ(edit.scrollBar, &bar);
    EXPECT_TRUE(bar.vertical);
    EXPECT_EQ(bar.step, 2 * lineHeight());
    ASSERT_GT(edit.textHeight, 100);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, edit.textHeight + std::min(100 / 4, lineHeight()));
    EXPECT_EQ(bar.start, 0);
    EXPECT_EQ(bar.end, 92);

    // The editor scrolling to its caret moves the bar with it.
    edit.caret = static_cast<int>(edit.text.size());
    edit.updateScroll();
    EXPECT_GT(edit.scrollY, 0);
    EXPECT_EQ(bar.start, edit.scrollY);
    EXPECT_EQ(bar.end, edit.scrollY + 92);

    // An editor without room for its inner margin has no range.
    Control::RectControl lowHost{container(), 20, 200, 300, 8};
    Control::EditControl low{lowHost, 0, 280};
    low.text = edit.text;
    low.updateTextLayout();
    Control::EditScrollBarControl lowBar{lowHost, low, 280, 20};
    EXPECT_EQ(lowBar.maximum, 0);
    EXPECT_EQ(lowBar.end, lowBar.start);
}

// They move the real pointer and press real keys: the suite runs alone.
class RealInputEditScrollBarTest : public EditScrollBarTest {
protected:
    RealInputEditScrollBarTest() { RealInput::bringToFront(mainWindow()); }
};

TEST_F(RealInputEditScrollBarTest, TheWheelOverTheFocusedEditorAndTheArrowsScrollBoth)
{
    const POINT overEditor = screenPoint(edit.rect.x + 50, edit.rect.y + 50);
    RealInput::clickAt(overEditor);
    ASSERT_TRUE(edit.focused);
    EXPECT_TRUE(edit.acceptsWheel);
    RealInput::pressKeys({VK_CONTROL}, VK_END);
    const int bottom = edit.scrollY;
    ASSERT_GT(bottom, bar.step);
    EXPECT_EQ(bar.start, bottom);

    // Wheel up over the editor: one bar step back, editor and bar together.
    RealInput::moveTo(overEditor);
    RealInput::wheel(120);
    EXPECT_EQ(edit.scrollY, bottom - bar.step);
    EXPECT_EQ(bar.start, bottom - bar.step);

    // The lower arrow steps forward again and takes the focus from the editor.
    RealInput::clickAt(screenPoint(bar.rect.x + 10, bar.rect.y + bar.rect.height - 5));
    RealInput::pump(20);
    EXPECT_EQ(edit.scrollY, bottom);
    EXPECT_EQ(bar.start, bottom);
    EXPECT_FALSE(edit.focused);
    EXPECT_FALSE(edit.acceptsWheel);

    // An editor without the focus lets the wheel pass.
    RealInput::moveTo(overEditor);
    RealInput::wheelAfterPause(120);
    EXPECT_EQ(edit.scrollY, bottom);
}

TEST_F(RealInputEditScrollBarTest, DraggingPastAnEdgeScrollsByAQuarterOfTheDistance)
{
    const auto at = [this](int y) { return screenPoint(edit.rect.x + 50, edit.rect.y + y); };
    RealInput::moveTo(at(50));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    const int anchor = edit.anchor;
    struct Move {
        int y;
        int scrollY;
    };
    // Inside or within 3 pixels of an edge nothing scrolls; below from the bottom edge at 100.
    const Move moves[] = {{99, 0}, {103, 0}, {144, 11}, {148, 23}, {-2, 23}, {-40, 13}, {-80, 0}};
    for (const Move& move : moves) {
        RealInput::moveTo(at(move.y));
        RealInput::pump(20);
        EXPECT_EQ(edit.scrollY, move.scrollY) << move.y;
        EXPECT_EQ(bar.start, move.scrollY) << move.y;
    }
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(edit.anchor, anchor);
    // Back on the first line ("line 0"), up to the anchor.
    EXPECT_LE(edit.selectStart, 6);
    EXPECT_EQ(edit.selectEnd, anchor);
}

} // namespace
} // namespace ControlTest
