/*
 * Drives the mouse routing of a WindowControlContainer on one panel, with SendInput or sent
 * messages, and compares what recording controls receive with what the input should produce. The
 * cases are right clicks and context menus under a scroll offset, hover and leave, the wheel's
 * stickiness for the double-click time, IME focus and results, hidden-pointer drags, colour
 * picking, the drag distance, double clicks, overlap resolution and disabled controls. Controls
 * are built on the fixture's container and record their proc calls as strings or values.
 */
#include "ColourPatch.h"
#include "RealInput.h"
#include "WindowFixture.h"

#include "window/ImeInput.h"
#include "window/WindowControl.h"
#include "window/WindowControlContainer.h"

#include <imm.h>

#include <optional>
#include <string>
#include <vector>

namespace WindowTest {
namespace {

// A control that records what reaches it, in local coordinates.
class RecordingControl : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
    void procRightButtonDown(int x, int y) override
    {
        events.push_back("rdown " + point(x, y));
        pressed = true;
    }
    void procRightButtonUp(int x, int y) override { events.push_back("rup " + point(x, y)); }
    void procContextMenu(int x, int y) override { events.push_back("menu " + point(x, y)); }
    void procMouseWheel(int, int, int delta) override { events.push_back("wheel " + std::to_string(delta)); }
    void procMouseEnter() override { hover.push_back("enter"); }
    void procHover() override { hover.push_back("hover"); }
    void procMouseLeave() override { hover.push_back("leave"); }
    void procString(const std::wstring& text) override { strings.push_back(text); }
    void procPickColor(const uint8_t* rgb) override
    {
        // A null rgb, as for a cancelled pick or one on the picking control, is recorded as
        // nullopt.
        picks.push_back(rgb ? std::optional<COLORREF>(RGB(rgb[0], rgb[1], rgb[2])) : std::nullopt);
    }
    // As a text editor does: the composition window goes to the caret, 30 pixels in.
    bool procFocusIme(Window::ImeState& ime) override
    {
        ++imeStarts;
        Window::associateImeContext(hwnd, ime);
        // The IME test reads this composition window back and expects exactly rect.x + 30, rect.y
        // + 4.
        Window::setImeCompositionWindow(hwnd, {rect.x + 30, rect.y + 4}, rect);
        return true;
    }

    // The "x,y" form every event string and every drag expectation uses.
    static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::vector<std::string> events;
    std::vector<std::string> hover;
    std::vector<std::wstring> strings;
    std::vector<std::optional<COLORREF>> picks;
    int imeStarts = 0;
};

class RealInputMouseRoutingTest : public WindowFixture {
protected:
    RealInputMouseRoutingTest() : panel_(addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true}))
    {
        resizeClient(640, 480);
        // The panel's own window menu would open a modal menu over the test.
        panel_.acceptsContextMenu = false;
        // Kept in an optional so the destructor can end the container while the panel it was built
        // on still exists.
        container_.emplace(panel_);
        RealInput::bringToFront(mainWindow());
    }
    ~RealInputMouseRoutingTest() override { container_.reset(); }

    // SendInput points and WM_MOUSEWHEEL's lParam are in screen coordinates, so client points are
    // converted here.
    POINT screenPoint(int x, int y)
    {
        POINT point{x, y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }

    Window::WindowMouseService& mouse() { return System::Singleton<Window::WindowMouseService>::get(); }

    TestPanel& panel_;
    std::optional<Window::WindowControlContainer> container_;
};

TEST_F(RealInputMouseRoutingTest, ARightClickReachesTheControlThatTakesIt)
{
    RecordingControl right(*container_, 20, 20, 100, 40);
    right.acceptsRightButton = true;
    RecordingControl menu(*container_, 20, 100, 100, 40);
    menu.acceptsContextMenu = true;
    // Scrolled 30 pixels out of the panel: local points count from the full rectangles.
    container_->offsetX = 50;
    container_->updateLayout();
    // Control x 20 minus offset 50 puts the rectangle 30 pixels left of the panel, so a press 5
    // pixels into the panel is local x 35.
    ASSERT_EQ(right.rect.x, panel_.rect.x - 30);

    RealInput::clickAt(screenPoint(panel_.rect.x + 5, right.rect.y + 7), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(right.events, (std::vector<std::string>{"rdown 35,7", "rup 35,7"}));
    EXPECT_TRUE(menu.events.empty());

    // The release nobody took becomes a context menu for the control that wants one.
    RealInput::clickAt(screenPoint(panel_.rect.x + 10, menu.rect.y + 4), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    // menu takes context menus but not the right button, so the release at panel x + 10 arrives as
    // a menu at local 40,4, and right records nothing more.
    EXPECT_EQ(menu.events, std::vector<std::string>{"menu 40,4"});
    EXPECT_EQ(right.events.size(), 2u);
}

TEST_F(RealInputMouseRoutingTest, TheHoveredControlGetsHoverAfterTheHoverTimeAndLeaveWhenThePointerGoes)
{
    RecordingControl control(*container_, 20, 20, 100, 40);
    RealInput::moveTo(screenPoint(control.rect.x + 10, control.rect.y + 10));
    EXPECT_EQ(control.hover, std::vector<std::string>{"enter"});
    EXPECT_EQ(mouse().getHover().getHovered(), &control);

    UINT hoverTime = 400;
    ::SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0);
    // Waits past the system hover time so the hover notification has fired; 400 ms stands if the
    // query fails.
    RealInput::pump(hoverTime + 300);
    EXPECT_EQ(control.hover, (std::vector<std::string>{"enter", "hover"}));

    // Out of the main window altogether: only the leave notification tells.
    RECT frame{};
    ::GetWindowRect(mainWindow(), &frame);
    // A point 100 pixels beyond the frame's bottom-right corner, outside the main window.
    RealInput::moveTo({frame.right + 100, frame.bottom + 100});
    RealInput::pump(100);
    EXPECT_EQ(control.hover, (std::vector<std::string>{"enter", "hover", "leave"}));
    EXPECT_EQ(mouse().getHover().getHovered(), nullptr);
    EXPECT_FALSE(control.hovered);
}

TEST_F(RealInputMouseRoutingTest, TheWheelStaysWithTheObjectThatGotItForTheDoubleClickTime)
{
    RecordingControl first(*container_, 20, 20, 100, 40);
    RecordingControl second(*container_, 20, 100, 100, 40);
    first.acceptsWheel = true;
    second.acceptsWheel = true;
    auto wheelAt = [&](const RecordingControl& control, int delta) {
        // SendMessageW handles the wheel before returning, so each call's effect is recorded at
        // once.
        const POINT point = screenPoint(control.rect.x + 10, control.rect.y + 10);
        ::SendMessageW(mainWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(point.x, point.y));
    };

    wheelAt(first, -120);
    wheelAt(second, -120);
    // Within the tests' long double-click time the wheel stays with first, so the event at second
    // also went to first.
    EXPECT_EQ(first.events, std::vector<std::string>{"wheel -120"});
    EXPECT_TRUE(second.events.empty());

    {
        // As after the double-click time.
        const RealInput::SingleClicks afterPause;
        // SingleClicks sets the double-click time to zero, so this event is free of first and
        // reaches second; it is handled before the scope restores the time.
        wheelAt(second, 120);
    }
    EXPECT_EQ(second.events, std::vector<std::string>{"wheel 120"});
}

TEST_F(RealInputMouseRoutingTest, TheImeResultReachesTheFocusedControl)
{
    RecordingControl editor(*container_, 20, 20, 200, 24);
    // Without a text-taking focus the window has no input context.
    mouse().getKeyboard().releaseFocus(nullptr);
    ::SendMessageW(mainWindow(), WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_FALSE(mouse().getIme().getImeState().associated);
    EXPECT_EQ(::ImmGetContext(mainWindow()), nullptr);

    // This takeFocus leads to the editor's procFocusIme, which associates the context; imeStarts
    // later shows it ran once.
    mouse().getKeyboard().takeFocus(&editor, true);
    EXPECT_TRUE(mouse().getIme().getImeState().associated);
    const HIMC context = ::ImmGetContext(mainWindow());
    ASSERT_NE(context, nullptr);

    const std::wstring text = L"日本語";
    // Setting the composition and completing it makes the IME send the result string, which the
    // pump delivers to procString.
    ASSERT_TRUE(::ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(text.data()),
                                           static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr, 0));
    ::ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ::ImmReleaseContext(mainWindow(), context);
    RealInput::pump(50);

    EXPECT_EQ(editor.imeStarts, 1);
    EXPECT_EQ(editor.strings, std::vector<std::wstring>{text});

    const HIMC placed = ::ImmGetContext(mainWindow());
    COMPOSITIONFORM form{};
    ASSERT_TRUE(::ImmGetCompositionWindow(placed, &form));
    ::ImmReleaseContext(mainWindow(), placed);
    EXPECT_EQ(form.ptCurrentPos.x, editor.rect.x + 30);
    EXPECT_EQ(form.ptCurrentPos.y, editor.rect.y + 4);
}

// A slider dragged with the hidden pointer: the pointer stays where the press was and the
// horizontal movement adds up, so the drag never ends at the screen edge.
class EndlessSlider : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
    // Each press starts a hidden-pointer drag at the press point.
    void procLeftButtonDown(int x, int y) override { mouseService->getPress().beginDrag(x, y, Window::Cursor::Hidden); }
    void procMouseDrag(int dx, int) override { drags.push_back(dx); }

    std::vector<int> drags;
};

TEST_F(RealInputMouseRoutingTest, AHiddenPointerDragKeepsThePointerInPlaceAndAddsUpTheMovement)
{
    EndlessSlider slider(*container_, 20, 20, 200, 20);
    const POINT press = screenPoint(slider.rect.x + 50, slider.rect.y + 10);
    RealInput::moveTo(press);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    // The hidden-pointer drag shows no cursor from the press on.
    EXPECT_EQ(::GetCursor(), nullptr);
    RealInput::moveTo({press.x + 10, press.y});
    // The 5-pixel vertical move goes unchecked, since procMouseDrag ignores its second value.
    RealInput::moveTo({press.x + 25, press.y + 5});
    RealInput::pump(50);
    POINT now{};
    ::GetCursorPos(&now);
    RealInput::button(MOUSEEVENTF_LEFTUP);

    ASSERT_FALSE(slider.drags.empty());
    EXPECT_EQ(slider.drags.front(), 10);
    // The last value is the whole 25 pixels from the press, not the 15 between the two moves.
    EXPECT_EQ(slider.drags.back(), 25);
    // The pointer is back at the press, so the drag can go on without meeting the screen edge.
    EXPECT_EQ(now.x, press.x);
    EXPECT_EQ(now.y, press.y);
    EXPECT_FALSE(slider.pressed);
}

TEST_F(RealInputMouseRoutingTest, AColourPickReadsThePixelUnderThePointer)
{
    RecordingControl picker(*container_, 20, 20, 100, 40);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);

    // A click on the picking control itself picks nothing.
    picker.startPickColor();
    RealInput::moveTo(screenPoint(picker.rect.x + 10, picker.rect.y + 10));
    // The pick mode shows as the main window's class cursor, which is compared with the arrow.
    const auto pickCursor = reinterpret_cast<HCURSOR>(::GetClassLongPtrW(mainWindow(), GCLP_HCURSOR));
    EXPECT_NE(pickCursor, arrow);
    EXPECT_NE(pickCursor, nullptr);
    RealInput::clickAt(screenPoint(picker.rect.x + 10, picker.rect.y + 10));
    ASSERT_EQ(picker.picks.size(), 1u);
    EXPECT_FALSE(picker.picks[0].has_value());
    EXPECT_EQ(mouse().getColorPick().getPickColorTarget(), nullptr);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(mainWindow(), GCLP_HCURSOR)), arrow);

    // Switching away while the pointer is over another program's pixel picks that pixel.
    const POINT corner = screenPoint(300, 200);
    // A 60-by-60 patch of a known colour at client point 300,200; the pump lets it paint before
    // the pick starts.
    const ColourPatch patch({corner.x, corner.y, corner.x + 60, corner.y + 60}, RGB(0x12, 0xA4, 0x5C));
    RealInput::pump(50);
    picker.startPickColor();
    RealInput::moveTo({corner.x + 30, corner.y + 30});
    ::SendMessageW(mainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_EQ(picker.picks.size(), 2u);
    EXPECT_EQ(picker.picks[1], std::optional<COLORREF>(RGB(0x12, 0xA4, 0x5C)));

    // A key press cancels a pick.
    picker.startPickColor();
    ::SendMessageW(mainWindow(), WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(picker.picks.size(), 3u);
    EXPECT_FALSE(picker.picks[2].has_value());
}

} // namespace
} // namespace WindowTest

namespace WindowTest {
namespace {

// Takes every press as a drag of local coordinates and records what the drag delivers.
class DragRecorder : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
    void procLeftButtonDown(int, int) override
    {
        // Records whether each press counts as a double click, then starts a drag with the
        // horizontal size cursor.
        doubleClicks.push_back(mouseService->getPress().isDoubleClick());
        mouseService->getPress().beginDrag(0, 0, Window::Cursor::SizeWE);
    }
    void procMouseDrag(int x, int y) override { drags.push_back(RecordingControl::point(x, y)); }
    void procKillFocus(Window::WindowMouse*) override { ++focusLosses; }

    std::vector<bool> doubleClicks;
    std::vector<std::string> drags;
    int focusLosses = 0;
};

TEST_F(RealInputMouseRoutingTest, ADragStartsPastTheDragDistanceAndRepeatedClicksCountAsDoubleClicks)
{
    DragRecorder control(*container_, 20, 20, 200, 100);
    const int x = control.rect.x + 50;
    const int y = control.rect.y + 50;
    // max keeps the expected drag point at least one pixel right of the press even if the setting
    // is zero.
    const int width = std::max(1, System::Singleton<Setting::SettingService>::get().system.dragWidth);

    send(WM_MOUSEMOVE, x, y);
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // One pixel within the double-click time is no drag yet; the drag distance is.
    send(WM_MOUSEMOVE, x + 1, y, MK_LBUTTON);
    EXPECT_TRUE(control.drags.empty());
    send(WM_MOUSEMOVE, x + width, y, MK_LBUTTON);
    // The drag reports the pointer's local point, 50 + width, 50 in the control.
    EXPECT_EQ(control.drags, std::vector<std::string>{RecordingControl::point(50 + width, 50)});
    send(WM_LBUTTONUP, x + width, y);
    EXPECT_FALSE(control.pressed);
    EXPECT_EQ(::GetCapture(), nullptr);

    // Three clicks at another place: the second and third are double clicks, timed from the first.
    send(WM_MOUSEMOVE, x, y + 10);
    // The clicks are at y + 10, apart from the drag's press, so the first of them is no double
    // click.
    for (int click = 0; click < 3; ++click) {
        send(WM_LBUTTONDOWN, x, y + 10, MK_LBUTTON);
        send(WM_LBUTTONUP, x, y + 10);
    }
    // The first false is the drag's press; false, true, true follow for the three clicks.
    EXPECT_EQ(control.doubleClicks, (std::vector<bool>{false, false, true, true}));
}

TEST_F(RealInputMouseRoutingTest, OverlapsGoToTheNearerCentreAndADisabledObjectTakesNothing)
{
    DragRecorder left(*container_, 20, 20, 100, 40);
    DragRecorder right(*container_, 60, 20, 100, 40);
    // Both cover x 60 to 119; the centres are at 70 and 110 from the container's corner.
    send(WM_LBUTTONDOWN, left.rect.x + 45, left.rect.y + 10, MK_LBUTTON);
    send(WM_LBUTTONUP, left.rect.x + 45, left.rect.y + 10);
    send(WM_LBUTTONDOWN, left.rect.x + 85, left.rect.y + 10, MK_LBUTTON);
    send(WM_LBUTTONUP, left.rect.x + 85, left.rect.y + 10);
    EXPECT_EQ(left.doubleClicks.size(), 1u);
    EXPECT_EQ(right.doubleClicks.size(), 1u);

    // A disabled control on top hides what lies below and ends the keyboard focus.
    mouse().getKeyboard().takeFocus(&left);
    DragRecorder cover(*container_, 0, 0, 300, 200);
    // One depth above left puts the cover, which spans both controls, on top.
    cover.depth = left.depth + 1;
    cover.acceptsMouse = false;
    send(WM_LBUTTONDOWN, left.rect.x + 45, left.rect.y + 10, MK_LBUTTON);
    // The press meets the disabled cover, so nothing is captured and left's focus ends with one
    // procKillFocus.
    EXPECT_EQ(mouse().getPress().getCaptured(), nullptr);
    EXPECT_EQ(mouse().getKeyboard().getFocus(), nullptr);
    EXPECT_EQ(left.focusLosses, 1);
    EXPECT_EQ(left.doubleClicks.size(), 1u);
    // The matching release, so the button is not left down.
    send(WM_LBUTTONUP, left.rect.x + 45, left.rect.y + 10);
}

} // namespace
} // namespace WindowTest
