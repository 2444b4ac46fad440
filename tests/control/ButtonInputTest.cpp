/*
 * Drives buttons with the real pointer and wheel: a text button clicks on the press, a repeat
 * button keeps clicking while held at the system's key-repeat timing, a check button flips on each
 * press, and a wheel button takes the wheel only under the pointer and while its predicate agrees.
 * Each test builds its control on the fixture's panel and then reads callbacks, flags and picture
 * pixels after each synthesized input. The tests move the real pointer, so the suite runs alone.
 */
#include "ControlFixture.h"

#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "setting/SettingService.h"

#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// They move the real pointer: the suite runs alone.
class RealInputButtonTest : public ControlFixture {
protected:
    RealInputButtonTest() { RealInput::bringToFront(mainWindow()); }

    void pressAt(const Window::WindowControl& control)
    {
        // Points 5 pixels below the top, centred across; only the press is sent, so a test can
        // check the pressed state before it releases.
        RealInput::moveTo(screenPoint(control.rect.x + control.rect.width / 2, control.rect.y + 5));
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
    }

    // The repeat timing comes from the running settings, so the waits below scale with them.
    const Setting::SettingService::SystemPart& system()
    {
        return System::Singleton<Setting::SettingService>::get().system;
    }
};

TEST_F(RealInputButtonTest, AClickFiresOnThePressAndShowsThePressedColour)
{
    Control::TextButtonControl button(container(), 20, 20, 120, 24);
    button.caption = L"Press";
    std::vector<std::string> events;
    bool pressedAtClick = false;
    button.clickCallback = [&](Control::ButtonControl& clicked) {
        events.push_back("click");
        pressedAtClick = clicked.pressed;
    };
    pressAt(button);
    EXPECT_EQ(events, std::vector<std::string>{"click"});
    EXPECT_TRUE(pressedAtClick);
    // Window pixel 25,25 is 5,5 inside the button at 20,20.
    EXPECT_EQ(picture().at(25, 25), styleColor("ButtonBodyPress"));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    // The release ends the press without a second click; the pointer still hovers.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(button.pressed);
    EXPECT_EQ(picture().at(25, 25), styleColor("ButtonBodyHover"));

    // A button that refuses the mouse gets a full press and release without a second click.
    button.acceptsMouse = false;
    pressAt(button);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(RealInputButtonTest, AHeldRepeatButtonRepeatsUntilTheRelease)
{
    Control::RepeatClickButtonControl button(container(), &Media::Icons::plus);
    // This constructor takes no rectangle, so setRect places the button.
    button.setRect(20, 20, 60, 60);
    int clicks = 0;
    std::vector<std::string> events;
    button.clickCallback = [&](Control::ButtonControl&) { ++clicks; };
    button.pressCallback = [&](Control::RepeatClickButtonControl&) { events.push_back("press"); };
    button.releaseCallback = [&](Control::RepeatClickButtonControl&) {
        events.push_back("release " + std::to_string(clicks));
    };

    pressAt(button);
    EXPECT_EQ(clicks, 1);
    // Past the delay and three intervals: the first tick and at least two more.
    RealInput::pump(system().keyRepeatDelayMs + system().keyRepeatIntervalMs * 3 + 100);
    EXPECT_GE(clicks, 3);
    RealInput::button(MOUSEEVENTF_LEFTUP);
    const int atRelease = clicks;
    // Waiting as long again after the release shows that no tick fires once it is let go.
    RealInput::pump(system().keyRepeatDelayMs + system().keyRepeatIntervalMs * 3);
    EXPECT_EQ(clicks, atRelease);
    // The release callback sees the final count, so it runs after the last click.
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release " + std::to_string(atRelease)}));
}

TEST_F(RealInputButtonTest, ACheckButtonTogglesOnEveryPress)
{
    Control::CheckButtonControl check(container(), 20, 20, 24, 24);
    std::vector<bool> states;
    check.setCheckCallback([&](Control::CheckButtonControl& button) { states.push_back(button.checked); });
    for (int i = 0; i < 2; ++i) {
        pressAt(check);
        RealInput::button(MOUSEEVENTF_LEFTUP);
    }
    // The check starts unchecked: the first press reports true, the second false.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(RealInputButtonTest, TheWheelReachesAWheelButtonOnlyWhileHovered)
{
    Control::TextButtonWheelControl button(container(), 20, 20, 120, 24);
    std::vector<int> deltas;
    button.wheelCallback = [&](Control::TextButtonWheelControl&, int delta) { deltas.push_back(delta); };
    // 200,200 lies outside the button, which covers 20 to 140 across and 20 to 44 down.
    RealInput::moveTo(screenPoint(200, 200));
    RealInput::wheel(120);
    EXPECT_TRUE(deltas.empty());
    RealInput::moveTo(screenPoint(30, 30));
    EXPECT_TRUE(button.acceptsWheel);
    RealInput::wheel(-120);
    RealInput::wheel(240);
    EXPECT_EQ(deltas, (std::vector<int>{-120, 240}));
    // The predicate can refuse the wheel.
    button.wheelPredicate = [](Control::TextButtonWheelControl&) { return false; };
    RealInput::wheelAfterPause(120);
    EXPECT_EQ(deltas.size(), 2u);
}

} // namespace
} // namespace ControlTest
