/*
 * Drives a TextClearButtonControl with the real mouse pointer and checks where its clear mark
 * shows, when the mark counts as hovered, and when a click calls clearCallback. The fixture brings
 * the window to the front, parks the pointer at a point away from the control, gives the control
 * text and counts clears. moveTo puts the pointer at an x offset along the control's middle row
 * and pumps messages, so the hover state and the painted picture have settled before each check.
 */
#include "ControlFixture.h"

#include "control/SmallControls.h"
#include "control/TextClearButtonControl.h"

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// They move the real pointer: the suite runs alone.
class RealInputTextClearButtonTest : public ControlFixture {
protected:
    RealInputTextClearButtonTest()
    {
        RealInput::bringToFront(mainWindow());
        RealInput::moveTo(screenPoint(5, 400));
        RealInput::pump(20);
        clear.text = L"some text";
        clear.clearCallback = [this] { ++clears; };
    }

    void moveTo(int x)
    {
        RealInput::moveTo(screenPoint(clear.rect.x + x, clear.rect.y + 12));
        RealInput::pump(20);
    }

    Control::RectControl host{container(), 20, 20, 200, 24};
    Control::TextClearButtonControl clear{host, 0, 0, 0, 0};
    int clears = 0;
};

TEST_F(RealInputTextClearButtonTest, TheMarkShowsOverTheTextAndAClickOnItClears)
{
    // The square is drawn from x 180; it reacts from 178.
    moveTo(20);
    EXPECT_TRUE(clear.clearShown);
    EXPECT_FALSE(clear.overClear);
    EXPECT_EQ(picture().at(clear.rect.x + 182, clear.rect.y + 4), styleColor("ButtonBody"));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    // At x 20 the mark is shown but not hovered, so this click clears nothing.
    EXPECT_EQ(clears, 0);

    moveTo(177);
    EXPECT_FALSE(clear.overClear);
    moveTo(178);
    EXPECT_TRUE(clear.overClear);
    EXPECT_EQ(picture().at(clear.rect.x + 182, clear.rect.y + 4), styleColor("ButtonBodyHover"));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(clears, 1);
    // A clear hides the mark even though the pointer is still over it.
    EXPECT_FALSE(clear.clearShown);

    // Leaving hides the mark; a predicate that says no keeps it hidden.
    RealInput::moveTo(screenPoint(5, 400));
    RealInput::pump(20);
    clear.showPredicate = [] { return false; };
    // At 190 the pointer is over the mark's square, yet the predicate keeps the mark hidden and
    // the click below does nothing.
    moveTo(190);
    EXPECT_FALSE(clear.clearShown);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(clears, 1);
}

} // namespace
} // namespace ControlTest
