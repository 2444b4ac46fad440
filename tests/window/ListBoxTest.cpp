/*
 * Drives the popup list of Window::ListBox with real mouse and key input against the fixture's
 * main window. The fixture fills the list with five entries whose actions record their index in
 * chosen, and shows it at a point of the main window. It then reads the list back through list-box
 * messages sent to its window. The tests check placement, selection, running an entry by click,
 * key or moveSelection, and closing. Each test opens the list through open(), and the destructor
 * hides it so no list outlives a test.
 */
#include "RealInput.h"
#include "WindowFixture.h"

#include "window/ListBox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace WindowTest {
namespace {

class RealInputListBoxTest : public WindowFixture {
protected:
    // A fixed 640 by 480 client area keeps the points used below inside the window, and bringing
    // the window to the front lets real input reach it.
    RealInputListBoxTest()
    {
        resizeClient(640, 480);
        RealInput::bringToFront(mainWindow());
    }
    // Hiding here closes a list that a failed assertion left open, before the base fixture's main
    // window goes away.
    ~RealInputListBoxTest() override { Window::ListBox::hide(); }

    // Five entries, the third selected; each records its index when chosen.
    void open(int x = 100, int y = 100, int offsetY = 20)
    {
        // initialize comes before the entries, so each open starts from an empty list.
        Window::ListBox::initialize();
        for (int i = 0; i < 5; ++i) {
            // Only index 2 is passed true, which the first test expects as the starting selection.
            Window::ListBox::addEntry(
                L"entry " + std::to_wstring(i), [this, i] { chosen.push_back(i); }, i == 2);
        }
        // A list that opens under the pointer selects the entry there.
        RealInput::moveTo({1500, 900});
        // The pointer is moved off first so the list is not opened beneath it. 150 is the width,
        // and offsetY is how far below y the list starts: with the defaults, client (100, 120), as
        // the first test checks.
        Window::ListBox::show(mainWindow(), x, y, 150, offsetY, this);
        // Pumping for 50 milliseconds lets the list appear and take focus before any check.
        RealInput::pump(50);
    }

    static HWND list() { return Window::ListBox::getWindow(); }
    // LB_GETCURSEL gives the selected index, or LB_ERR (-1) when nothing is selected.
    static int selection() { return static_cast<int>(::SendMessageW(list(), LB_GETCURSEL, 0, 0)); }
    static int count() { return static_cast<int>(::SendMessageW(list(), LB_GETCOUNT, 0, 0)); }

    // Converts an entry's rectangle from the list's client coordinates to the screen point at its
    // middle.
    static POINT entryCentre(int index)
    {
        RECT item{};
        ::SendMessageW(list(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        POINT point{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ::ClientToScreen(list(), &point);
        return point;
    }

    std::vector<int> chosen;
};

TEST_F(RealInputListBoxTest, OpensBelowItsPointWithTheCurrentEntrySelectedAndAClickRunsAnEntry)
{
    open();
    ASSERT_TRUE(Window::ListBox::isShown());
    EXPECT_TRUE(Window::ListBox::isOwnedBy(this));
    EXPECT_TRUE(::IsWindowVisible(list()));
    EXPECT_EQ(::GetFocus(), list());
    EXPECT_EQ(selection(), 2);
    POINT corner{100, 120};
    ::ClientToScreen(mainWindow(), &corner);
    RECT rect{};
    ::GetWindowRect(list(), &rect);
    EXPECT_EQ(rect.left, corner.x);
    EXPECT_EQ(rect.top, corner.y);
    EXPECT_EQ(rect.right - rect.left, 150);

    // Pointing at an entry selects it; what a person sees is the list over the main window.
    RealInput::moveTo(entryCentre(3));
    // Moving the pointer alone changes the selection from 2 to 3 without running anything.
    EXPECT_EQ(selection(), 3);
    // The picture includes 20 pixels beside and below the list and 40 above it, so part of the
    // main window is captured too.
    ScreenPicture({rect.left - 20, rect.top - 40, rect.right + 20, rect.bottom + 20}).save(L"popup-list.png");

    RealInput::clickAt(entryCentre(3));
    EXPECT_EQ(chosen, std::vector<int>{3});
    // A plain click runs the entry once, closes the list, empties it to count 0 and gives focus
    // back to the main window.
    EXPECT_FALSE(Window::ListBox::isShown());
    EXPECT_FALSE(::IsWindowVisible(list()));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(::GetFocus(), mainWindow());
}

TEST_F(RealInputListBoxTest, KeysMoveTheSelectionReturnRunsItAndEscapeCloses)
{
    open();
    // The down arrow moves from the starting 2 to 3 without running it; Return then runs the
    // selection and closes the list.
    RealInput::pressKeys({}, VK_DOWN);
    EXPECT_EQ(selection(), 3);
    EXPECT_TRUE(chosen.empty());
    RealInput::pressKeys({}, VK_RETURN);
    EXPECT_EQ(chosen, std::vector<int>{3});
    EXPECT_FALSE(Window::ListBox::isShown());

    open();
    // Escape closes a fresh list without running anything, so chosen still holds only the 3 from
    // before.
    RealInput::pressKeys({}, VK_ESCAPE);
    EXPECT_FALSE(Window::ListBox::isShown());
    EXPECT_EQ(chosen, std::vector<int>{3});
}

TEST_F(RealInputListBoxTest, ControlClickRunsTheEntryAndKeepsTheListOpen)
{
    open();
    RealInput::moveTo(entryCentre(1));
    // The two key calls bracket the click so Control is down while it happens; the entry runs, but
    // the list stays open.
    RealInput::key(VK_CONTROL, false);
    RealInput::clickAt(entryCentre(1));
    RealInput::key(VK_CONTROL, true);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_TRUE(Window::ListBox::isShown());
    EXPECT_TRUE(::IsWindowVisible(list()));
}

TEST_F(RealInputListBoxTest, TheOpenerMovesTheSelectionWithinTheList)
{
    open();
    struct Step {
        int move;
        int selected;
    };
    // Each move is relative to the current selection and kept within the list. From 2, +1 gives 3,
    // +5 stops at the last index 4, and -10 stops at 0. Each move also runs the newly selected
    // entry, as chosen.back() shows.
    for (const Step step : {Step{1, 3}, Step{5, 4}, Step{-10, 0}}) {
        Window::ListBox::moveSelection(step.move);
        EXPECT_EQ(selection(), step.selected) << step.move;
        EXPECT_EQ(chosen.back(), step.selected) << step.move;
    }
    EXPECT_TRUE(Window::ListBox::isShown());
}

TEST_F(RealInputListBoxTest, APressInTheMainWindowClosesTheListAndAPressWhileOpenReachesNoObject)
{
    // A panel over the whole client area, with a mouse object counting the presses that reach it.
    TestPanel& panel = addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
    resizeClient(640, 480);
    struct Pressed : Window::WindowMouse {
        using WindowMouse::WindowMouse;
        void procLeftButtonDown(int, int) override { ++presses; }
        int presses = 0;
    } object(mainWindow(), &panel.rect, 500);

    open();
    POINT inside{400, 300};
    ::ClientToScreen(mainWindow(), &inside);
    // A real click at client (400, 300) lands on the main window outside the list; it closes the
    // list without running an entry.
    RealInput::clickAt(inside);
    EXPECT_FALSE(Window::ListBox::isShown());
    EXPECT_FALSE(::IsWindowVisible(list()));
    EXPECT_TRUE(chosen.empty());

    // A press that arrives while the list is still open only closes it.
    open();
    const int presses = object.presses;
    // These messages are sent straight to the main window while the list is open. The unchanged
    // count shows the press only closed the list and was not passed to the object.
    send(WM_LBUTTONDOWN, 400, 300, MK_LBUTTON);
    send(WM_LBUTTONUP, 400, 300);
    EXPECT_FALSE(Window::ListBox::isShown());
    EXPECT_EQ(object.presses, presses);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(RealInputListBoxTest, AListThatWouldLeaveTheScreenOpensAboveItsPoint)
{
    // Bottom edge of the virtual screen, the lowest coordinate over all monitors.
    const int screenBottom = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    POINT origin{0, 0};
    ::ClientToScreen(mainWindow(), &origin);
    // The point sits 30 pixels above the screen bottom, too little room for five entries below it.
    const int y = screenBottom - 30 - origin.y;
    open(100, y, 20);
    // A quarter of the main window is below 256 pixels; five entries are fewer still.
    const auto itemHeight = static_cast<int>(::SendMessageW(list(), LB_GETITEMHEIGHT, 0, 0));
    // Expected window height is the item height times five, capped at 256, plus 4. For example,
    // items of 16 give 80 + 4 = 84.
    const int height = std::min(256, itemHeight * 5) + 4;
    RECT rect{};
    ::GetWindowRect(list(), &rect);
    // Opening above puts the list's bottom edge at the point, so its top is the point's screen y
    // minus that height.
    EXPECT_EQ(rect.top, origin.y + y - height);
    EXPECT_EQ(rect.left, origin.x + 100);
}

} // namespace
} // namespace WindowTest
