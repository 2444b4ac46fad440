/*
 * Drives a TextIconButtonControl with the real pointer to check how its icon square takes clicks
 * apart from the rest of the button. The click and icon callbacks append "click" or "icon" to
 * events, so a test can compare the order of calls. squareCorner reads a pixel near the square's
 * top-left corner, which is where the hover and press colours are checked.
 */
#include "ControlFixture.h"

#include "control/SmallControls.h"
#include "control/TextIconButtonControl.h"

#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// They move the real pointer: the suite runs alone.
class RealInputTextIconButtonTest : public ControlFixture {
protected:
    RealInputTextIconButtonTest()
    {
        RealInput::bringToFront(mainWindow());
        button.clickCallback = [this](Control::ButtonControl&) { events.push_back("click"); };
        button.iconClickCallback = [this](Control::ButtonControl&) { events.push_back("icon"); };
    }

    void moveTo(int x)
    {
        RealInput::moveTo(screenPoint(button.rect.x + x, button.rect.y + 12));
        RealInput::pump(20);
    }

    uint32_t squareCorner() { return picture().at(button.rect.x + 201, button.rect.y + 1); }

    Control::RectControl host{container(), 20, 20, 224, 24};
    Control::TextIconButtonControl button{host, 224, L"caption"};
    std::vector<std::string> events;
};

TEST_F(RealInputTextIconButtonTest, TheIconSquareTakesItsOwnClicksOnceABitmapIsSet)
{
    // Without a bitmap the whole button takes the click.
    moveTo(212);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(events, std::vector<std::string>{"click"});

    button.iconBitmap = Window::WindowDrawTarget::Bitmap::Magnifier;
    button.procMove();
    events.clear();
    moveTo(100);
    // Once the bitmap is set, hovering the text part at x 100 already paints the square in the
    // hover colour.
    EXPECT_EQ(squareCorner(), styleColor("ButtonBodyHover"));
    moveTo(212);
    EXPECT_TRUE(button.iconPart.hovered);
    EXPECT_EQ(squareCorner(), styleColor("ButtonBodyHover"));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(squareCorner(), styleColor("ButtonBodyPress"));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(20);
    moveTo(20);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    // The press and release over the square give only "icon", and the later click at x 20 gives
    // "click".
    EXPECT_EQ(events, (std::vector<std::string>{"icon", "click"}));
}

} // namespace
} // namespace ControlTest
