#include "ControlFixture.h"

#include "control/SliderInputControl.h"
#include "control/SmallControls.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

class SliderInputTest : public ControlFixture {
protected:
    SliderInputTest()
    {
        slider.changeCallback = [this](Control::SliderInputControl& changed) { changes.push_back(changed.value); };
        slider.beginCallback = [this](Control::SliderInputControl&) { events.push_back("begin"); };
        slider.endCallback = [this](Control::SliderInputControl&) { events.push_back("end"); };
    }
    // The setting window's options until the next call or the end of the test.
    void useOptions(Control::SliderOptions options)
    {
        options_.reset();
        options_.emplace(Control::SliderInputControl::optionsReader(), [options] { return options; });
    }

    Control::RectControl host{container(), 20, 20, 400, 24};
    Control::SliderInputControl slider{host, 0, 0, 24};
    std::vector<int> changes;
    std::vector<std::string> events;
    std::optional<System::SeamInstall<Control::SliderInputControl::OptionsReader>> options_;
};

TEST_F(SliderInputTest, TextAndUnitsFollowTheStep)
{
    slider.setRange(0.0, -100.0, 100.0, 0.01);
    EXPECT_EQ(slider.scale, 100);
    EXPECT_EQ(slider.decimals, 2);
    struct Case {
        int value;
        const wchar_t* text;
    };
    for (const Case& c : {Case{5, L"0.05"}, Case{-1234, L"-12.34"}, Case{0, L"0.00"}, Case{100, L"1.00"}}) {
        slider.value = c.value;
        slider.updateText();
        EXPECT_EQ(slider.text, c.text) << c.value;
    }
    slider.setValue(1.234);
    EXPECT_EQ(slider.value, 123);
    EXPECT_EQ(slider.text, L"1.23");
    EXPECT_EQ(slider.edit.text, L"1.23");
    // Beyond the range: clamped; no callback from setValue.
    slider.setValue(1e12);
    EXPECT_EQ(slider.value, 10000);
    EXPECT_TRUE(changes.empty());
    // Typing: parsed and clamped; an empty text gives the initial value; garbage changes nothing.
    slider.setText(L"-250", 0);
    EXPECT_EQ(slider.value, -10000);
    slider.setText(L"12.5", -1);
    EXPECT_EQ(slider.value, 1249);
    slider.setText(L"", 0);
    EXPECT_EQ(slider.value, 0);
    slider.setText(L"abc", 0);
    EXPECT_EQ(slider.value, 0);
    EXPECT_EQ(changes, (std::vector<int>{-10000, 1249, 0}));
    EXPECT_EQ(events, std::vector<std::string>{"begin"});
    // A zero text stands in for 0.
    slider.zeroText = L"none";
    slider.updateText();
    EXPECT_EQ(slider.text, L"");

    struct Units {
        int mode;
        int ratio;
        double step;
        float dragRatio;
        int coarse;
        int fine;
    };
    for (const Units& u :
         {Units{0, 100, 0.01, 100.0f, 100, 5}, Units{0, 100, 0.001, 1000.0f, 1000, 25}, Units{0, 50, 1.0, 0.5f, 1, 1},
          Units{2, 100, 1.0, 0.5f, 1, 1}, Units{1, 1, 1.0, 0.05f, 1, 1}}) {
        useOptions(Control::SliderOptions{u.mode, u.ratio, 0});
        slider.setRange(0.0, 0.0, 200.0 * u.step, u.step);
        EXPECT_FLOAT_EQ(slider.dragRatio, u.dragRatio) << u.mode << " " << u.step;
        EXPECT_EQ(slider.coarseUnit, u.coarse) << u.mode << " " << u.step;
        EXPECT_EQ(slider.fineUnit, u.fine) << u.mode << " " << u.step;
    }
}

// "SliderMoveMode" comes from the settings file as any number: all but 0 and 1 measure a drag by
// the slider's width, as 2 does.
TEST_F(SliderInputTest, AStoredMoveModeOtherThanZeroOrOneMeasuresByTheSlider)
{
    for (const int stored : {std::numeric_limits<int>::min(), -1, 2, 3, std::numeric_limits<int>::max()}) {
        useOptions(Control::SliderOptions{stored, 100, 0});
        slider.setRange(0.0, 0.0, 200.0, 1.0);
        EXPECT_FLOAT_EQ(slider.dragRatio, 0.5f) << stored;
    }
}

// They press and drag for real: the suite runs alone.
class RealInputSliderInputTest : public SliderInputTest {
protected:
    RealInputSliderInputTest()
    {
        // A hundredth per unit, 100 units a pixel: plain drags move by 1.00, Shift by 0.05.
        useOptions(Control::SliderOptions{0, 100, 0});
        slider.setRange(50.0, 0.0, 100.0, 0.01);
        RealInput::bringToFront(mainWindow());
    }

    // Each drag presses afresh, never as the second press of a double click.
    void drag(int fromX, int toX, std::initializer_list<WORD> modifiers = {})
    {
        const RealInput::SingleClicks singleClicks;
        const int y = slider.rect.y + 12;
        RealInput::moveTo(screenPoint(fromX, y));
        for (WORD key : modifiers) {
            RealInput::key(key, false);
        }
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        // Wine's X11 driver drops injected modifiers at the next pointer motion it sees, so a drag
        // with modifiers makes one move, whose message still carries them.
        if (modifiers.size() == 0) {
            RealInput::moveTo(screenPoint(fromX + (toX - fromX) / 2, y));
        }
        RealInput::moveTo(screenPoint(toX, y));
        RealInput::button(MOUSEEVENTF_LEFTUP);
        for (WORD key : modifiers) {
            RealInput::key(key, true);
        }
    }
    int middle() const { return slider.button.rect.x + slider.button.rect.width / 2; }
};

TEST_F(RealInputSliderInputTest, DragsMoveByUnitsAndEveryPathIsClamped)
{
    ASSERT_EQ(slider.value, 5000);
    // Plain: 100 units a pixel, truncated to whole coarse units (1.00).
    drag(middle(), middle() + 12);
    EXPECT_EQ(slider.value, 6200);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    // Shift: the fine unit (0.05) a pixel, far less than a plain drag.
    drag(middle(), middle() + 12, {VK_SHIFT});
    EXPECT_EQ(slider.value, 6260);
    // Far to the right: clamped to the maximum.
    drag(middle(), middle() + 150);
    EXPECT_EQ(slider.value, 10000);
    drag(middle(), middle() - 190);
    EXPECT_EQ(slider.value, 0);

    // The buttons step by one unit and stop at the ends.
    slider.setValue(99.99);
    RealInput::clickAt(screenPoint(slider.increment.rect.x + 5, slider.rect.y + 12));
    EXPECT_EQ(slider.value, 10000);
    RealInput::pump(50);
    RealInput::clickAt(screenPoint(slider.increment.rect.x + 5, slider.rect.y + 12));
    EXPECT_EQ(slider.value, 10000);
}

TEST_F(RealInputSliderInputTest, DirectModeJumpsToThePointer)
{
    useOptions(Control::SliderOptions{0, 100, 1});
    // With the direct option a press without Shift jumps: a quarter of the slider's width.
    drag(slider.rect.x + slider.rect.width / 4, slider.rect.x + slider.rect.width / 4);
    EXPECT_EQ(slider.value, 2500);
    EXPECT_TRUE(slider.button.visible);
    // Shift turns the direct option off: the press no longer jumps.
    slider.setValue(50.0);
    drag(slider.rect.x + slider.rect.width / 4, slider.rect.x + slider.rect.width / 4 + 4, {VK_SHIFT});
    EXPECT_EQ(slider.value, 5020);
}

TEST_F(RealInputSliderInputTest, AClickTypesAndTheWheelStepsTheTypedValue)
{
    RealInput::clickAt(screenPoint(middle(), slider.rect.y + 12));
    ASSERT_TRUE(slider.edit.visible);
    ASSERT_TRUE(slider.edit.focused);
    for (WORD key : {WORD('1'), WORD('2'), WORD(VK_DECIMAL), WORD('5')}) {
        RealInput::pressKeys({}, key);
    }
    EXPECT_EQ(slider.edit.text, L"12.5");
    EXPECT_EQ(slider.value, 1250);
    // Letters are filtered out.
    RealInput::pressKeys({}, 'X');
    EXPECT_EQ(slider.edit.text, L"12.5");
    // Wheel up lowers by one unit.
    RealInput::moveTo(screenPoint(middle(), slider.rect.y + 12));
    RealInput::wheel(120);
    EXPECT_EQ(slider.value, 1249);
    RealInput::pressKeys({}, VK_RETURN);
    EXPECT_FALSE(slider.edit.visible);
    EXPECT_TRUE(slider.button.visible);
    EXPECT_EQ(slider.text, L"12.49");
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
}

} // namespace
} // namespace ControlTest
