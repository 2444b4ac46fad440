/*
 * Checks the slider button's drag with the real pointer. VolumeButton keeps a value clamped to 0
 * to 100. The test presses on the button, moves up and down from the press point and checks the
 * value after each move. It then releases, presses again and checks that the second drag starts
 * from the value the first one left.
 */
#include "../../control/ControlFixture.h"

#include "component/item/SliderButtonControl.h"
#include "window/ToolTips.h"

#include <algorithm>
#include <string>

namespace ComponentTest {
namespace {

using ControlTest::ControlFixture;
using WindowTest::RealInput;

// A volume-like button: 0 to 100, its text the number.
class VolumeButton : public Component::SliderButtonControl {
public:
    using SliderButtonControl::SliderButtonControl;

    int getValue() override { return value; }
    std::wstring getValueText() override { return std::to_wstring(value); }
    // The offset is always added to the value at the press, not to the current value, and the sum
    // is clamped. Any drag past either end therefore stops at 0 or 100.
    void addValue(int startValue, int offset) override { value = std::clamp(startValue + offset, 0, 100); }

    int value = 50;
};

// They move the real pointer: the suite runs alone.
class RealInputSliderButtonTest : public ControlFixture {
protected:
    RealInputSliderButtonTest() { RealInput::bringToFront(mainWindow()); }

    // 12 pixels in from each edge is the middle of the 24 by 24 button. dy shifts the point
    // vertically.
    POINT pointAt(int dy) { return screenPoint(button.rect.x + 12, button.rect.y + 12 + dy); }

    VolumeButton button{container(), 20, 200, 24, 24};
};

TEST_F(RealInputSliderButtonTest, DraggingUpRaisesByOnePerTwoPixelsFromTheStartValue)
{
    struct Step {
        int dy;
        int value;
    };
    // Offsets from the press point; halves truncate toward zero.
    const Step steps[] = {{-10, 55}, {-11, 55}, {3, 49}, {-1, 50}, {-300, 100}, {300, 0}, {0, 50}};
    // Traced: dy -10 gives +5, so 55. dy -11 gives 5.5, truncated to 5. dy 3 gives -1.5, truncated
    // to -1, so 49. dy -300 gives 200, clamped to 100.
    RealInput::moveTo(pointAt(0));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(button.pressed);
    EXPECT_EQ(button.dragStartValue, 50);
    EXPECT_TRUE(Window::ToolTips::isShown());
    for (const Step& step : steps) {
        RealInput::moveTo(pointAt(step.dy));
        RealInput::pump(20);
        EXPECT_EQ(button.value, step.value) << step.dy;
    }
    // Releasing at -20 gives 50 + 10 = 60. The second press at -4 gives 60 + 2 = 62.
    RealInput::moveTo(pointAt(-20));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(button.value, 60);
    EXPECT_FALSE(button.pressed);

    // The next drag starts from the new value.
    RealInput::moveTo(pointAt(0));
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(button.dragStartValue, 60);
    RealInput::moveTo(pointAt(-4));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(button.value, 62);
}

} // namespace
} // namespace ComponentTest
