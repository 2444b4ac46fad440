/*
 * Tests the control through both setText and real keys: its value is the first group of a whole
 * match against acceptPattern, else defaultText. Once clicked, its button hides and its edit field
 * takes focus; typing reports begin, changes and end through callbacks. The fixture wires the
 * three callbacks into the changes and events vectors, which each case clears before it acts. A
 * second fixture derived from the first presses real keys and must run alone.
 */
#include "ControlFixture.h"

#include "control/ButtonInputControl.h"
#include "control/SmallControls.h"

#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// A button input 200 x 24 inside a host rectangle, recording every value it reports.
class ButtonInputControlTest : public ControlFixture {
protected:
    ButtonInputControlTest()
    {
        // Records the control's text at each notification, so the tests can compare the reported
        // values in order.
        input.changeCallback = [this](Control::ButtonInputControl& changed) { changes.push_back(changed.text); };
        input.beginCallback = [this](Control::ButtonInputControl&) { events.push_back("begin"); };
        input.endCallback = [this](Control::ButtonInputControl&) { events.push_back("end"); };
    }

    Control::RectControl host{container(), 20, 20, 200, 24};
    // The input sits at the host's top-left corner, 20 pixels into the window on each axis.
    Control::ButtonInputControl input{host, 0, 0};
    std::vector<std::wstring> changes;
    std::vector<std::string> events;
};

TEST_F(ButtonInputControlTest, TheValueIsTheFirstGroupOfAWholeMatchOrElseTheDefault)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* defaultText;
        const wchar_t* typed;
        const wchar_t* value;
    };
    // Traced: "12px" wholly matches with group 1 "12"; "x12" fails, giving default "0"; a pattern
    // with no group, or whose group took no part, as "(a)|b" on "b", gives "" though it matches; a
    // null pattern keeps the text as typed.
    const Case cases[] = {
        {L"([0-9]+)(px)?", L"", L"12px", L"12"},
        {L"([0-9]+)(px)?", L"0", L"x12", L"0"},
        // A search would find "12" here: only a whole match counts.
        {L"([0-9]+)", L"", L"12 ", L""},
        {L"[a-z]+", L"d", L"abc", L""},
        {L"(a)|b", L"d", L"b", L""},
        {nullptr, L"d", L"as typed", L"as typed"},
    };
    for (const Case& c : cases) {
        input.acceptPattern = c.pattern;
        input.defaultText = c.defaultText;
        changes.clear();
        // Every case succeeds, copies its value into the edit field and reports it exactly once.
        EXPECT_TRUE(input.setText(c.typed, {.copyToField = true, .notify = true}));
        EXPECT_EQ(input.text, c.value) << c.typed;
        EXPECT_EQ(input.edit.text, c.value) << c.typed;
        EXPECT_EQ(changes, std::vector<std::wstring>{c.value}) << c.typed;
    }
    // With empty options nothing is reported, so changes keeps the last case's one entry; the
    // pattern is still null, so "5" is kept as typed.
    input.setText(L"5", {});
    EXPECT_EQ(input.text, L"5");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ButtonInputControlTest, ADisabledInputShowsOnlyTheGroupingColour)
{
    // "(.*)" keeps the whole text, so the eight wide letters would cover the field if drawn.
    input.acceptPattern = L"(.*)";
    input.setText(L"MMMMMMMM", {});
    input.acceptsMouse = false;
    input.procPaint();
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"button-input-disabled.png");
    // Samples every fourth pixel from x 22 to 214 at y 32, the host's middle row, where a caption
    // would show.
    for (int x = 22; x < 218; x += 4) {
        EXPECT_EQ(shot.at(x, 32), styleColor("Grouping")) << x;
    }
}

// They press real keys: the suite runs alone.
class RealInputButtonInputControlTest : public ButtonInputControlTest {
protected:
    // Keys and clicks go to the foreground window, so the main window must be in front.
    RealInputButtonInputControlTest() { RealInput::bringToFront(mainWindow()); }

    void clickButton()
    {
        // Clicks the middle of the 200 by 24 host.
        RealInput::singleClickAt(screenPoint(input.rect.x + 100, input.rect.y + 12));
        RealInput::pump(20);
    }

    // Digits and lower-case letters by their keys; '\b' Backspace.
    static void type(const std::wstring& keys)
    {
        for (const wchar_t key : keys) {
            // Win32 virtual-key codes for letters are the upper-case characters and for digits the
            // digits themselves, hence towupper.
            RealInput::pressKeys({}, key == L'\b' ? VK_BACK : static_cast<WORD>(::towupper(key)));
        }
    }
};

TEST_F(RealInputButtonInputControlTest, TypedPatternsTable)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* defaultText;
        const wchar_t* keys;
        std::vector<std::wstring> changes;
        const wchar_t* value;
    };
    // Typed "12px": "1" and "12" are reported, then "12px" matches again and reports "12" once
    // more. With no group, each letter reports "". With an empty default, a non-matching key
    // reports nothing and "7" stays.
    const std::vector<Case> cases = {
        // "12p" does not match: the value stays and nothing is reported.
        {L"([0-9]+)(px)?", L"", L"12px", {L"1", L"12", L"12"}, L"12"},
        {L"[a-z]+", L"", L"ab", {L"", L""}, L""},
        // Emptying the field reports the default before the empty text is checked.
        {L"([0-9]+)", L"5", L"\b", {L"5"}, L"5"},
        {L"([0-9]+)", L"", L"x", {}, L"7"},
    };
    for (const Case& c : cases) {
        input.acceptPattern = c.pattern;
        input.defaultText = c.defaultText;
        // Each case starts from "7", which the click copies into the edit field.
        input.text = L"7";
        changes.clear();
        events.clear();
        clickButton();
        ASSERT_TRUE(input.edit.focused) << c.keys;
        EXPECT_FALSE(input.button.visible);
        EXPECT_EQ(input.edit.text, L"7");
        // The whole "7" is selected, so the first key replaces it.
        EXPECT_EQ(input.edit.selectEnd, 1);
        type(c.keys);
        EXPECT_EQ(changes, c.changes) << c.keys;
        EXPECT_EQ(input.text, c.value) << c.keys;
        // Return ends editing: the field hides, the button returns, and begin and end are each
        // reported once.
        RealInput::pressKeys({}, VK_RETURN);
        EXPECT_FALSE(input.edit.focused);
        EXPECT_TRUE(input.button.visible);
        EXPECT_FALSE(input.edit.visible);
        EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"})) << c.keys;
    }

    // Escape ends the typing too; a click without typing begins nothing.
    events.clear();
    clickButton();
    ASSERT_TRUE(input.edit.focused);
    RealInput::pressKeys({}, VK_ESCAPE);
    EXPECT_TRUE(input.button.visible);
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace ControlTest
