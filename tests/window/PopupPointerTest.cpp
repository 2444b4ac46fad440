// A popup menu's loop takes the pointer from the program's windows: no press or hover of the
// control that opened it may outlive the menu. The first click after the menu acts, and no tip
// comes up over the open menu.

#include "../app/ProgramDriver.h"
#include "MenuFixture.h"
#include "MenuPopups.h"
#include "RealInput.h"

#include "window/BaseMenu.h"
#include "window/ToolTips.h"
#include "window/WindowControl.h"
#include "window/WindowControlContainer.h"
#include "window/WindowMouseService.h"

#include <optional>
#include <string>
#include <vector>

namespace WindowTest {
namespace {

// A button whose press, or whose context menu, opens a popup menu, and whose hover shows a tip.
class MenuOpenerControl : public Window::WindowControl {
public:
    MenuOpenerControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControl(container, x, y, width, height)
    {
        acceptsContextMenu = true;
    }
    void procPaint() override {}
    void procLeftButtonDown(int, int) override
    {
        // As the buttons do: the press shows until the release or the capture goes.
        pressed = mouseService->getPress().getCaptured() == this;
        openMenu();
    }
    void procContextMenu(int, int) override { openMenu(); }
    void procHover() override { Window::ToolTips::showAtCursor(L"メニューを開く", 0); }

    int chosen = 0;
    int opened = 0;

private:
    void openMenu()
    {
        ++opened;
        Window::PopupMenu menu;
        menu.insertItem(L"項目", [this] { ++chosen; });
        menu.show();
    }
};

// Records the presses that reach it.
class PressRecorder : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    void procPaint() override {}
    void procLeftButtonDown(int, int) override { presses.push_back("left"); }
    void procRightButtonDown(int, int) override { presses.push_back("right"); }

    std::vector<std::string> presses;
};

class RealInputPopupPointerTest : public MenuFixture {
protected:
    RealInputPopupPointerTest() : panel_(addPanel(L"a", "Window.a", {0.0f, 0.0f, 1.0f, 1.0f, 4, true}))
    {
        resizeClient(640, 480);
        panel_.acceptsContextMenu = false;
        container_.emplace(panel_);
        RealInput::bringToFront(mainWindow());
    }
    ~RealInputPopupPointerTest() override
    {
        Window::ToolTips::hide();
        container_.reset();
    }

    POINT screenPoint(const Window::WindowControl& control)
    {
        POINT point{control.rect.x + control.rect.width / 2, control.rect.y + control.rect.height / 2};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }

    // Runs the UI thread's messages until the condition holds, or about five seconds.
    template <typename Condition> static bool pumpUntil(Condition condition)
    {
        for (int i = 0; i < 250 && !condition(); ++i) {
            RealInput::pump(20);
        }
        return condition();
    }

    TestPanel& panel_;
    std::optional<Window::WindowControlContainer> container_;
};

TEST_F(RealInputPopupPointerTest, TheFirstClickAfterAMenuActsAndNoTipComesOverTheMenu)
{
    MenuOpenerControl opener(*container_, 20, 20, 120, 40);
    PressRecorder target(*container_, 20, 200, 120, 40);
    target.acceptsRightButton = true;
    UINT hoverTime = 400;
    ::SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0);

    struct Case {
        const char* name;
        DWORD down;
        DWORD up;
        // The menu is closed by choosing its item, else by Escape.
        bool choose;
        DWORD nextDown;
        DWORD nextUp;
        // What the next click reaches: the other control, or (null) the opener, whose menu opens
        // again.
        const char* nextPress;
    };
    const Case cases[] = {
        {"a press opens it, an item closes it, a left click follows", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true,
         MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, "left"},
        {"a press opens it, Escape closes it, a left click follows", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, false,
         MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, "left"},
        {"a right click opens it, an item closes it, a right click follows", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP,
         true, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, "right"},
        {"a right click opens it, Escape closes it, a left click follows", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP,
         false, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, "left"},
        {"a press opens it, Escape closes it, a press on the opener opens it again", MOUSEEVENTF_LEFTDOWN,
         MOUSEEVENTF_LEFTUP, false, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, nullptr},
        {"a press opens it, an item closes it, a right click on the opener opens it again", MOUSEEVENTF_LEFTDOWN,
         MOUSEEVENTF_LEFTUP, true, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener.chosen = 0;
        opener.opened = 0;
        target.presses.clear();
        const POINT openAt = screenPoint(opener);
        const POINT targetAt = screenPoint(target);
        bool opened = false;
        bool tipOverMenu = false;
        bool closed = false;
        bool reopened = false;
        runDriver([&] {
            // Pressed at once: the hover time runs out while the menu is open.
            RealInput::clickAt(openAt, c.down, c.up);
            const HWND popup = MenuPopups::waitForAnyPopup();
            opened = popup != nullptr;
            if (!opened) {
                return;
            }
            // Twice the hover time with the menu open: a tip that the pointer's rest brings up
            // would be over it by then.
            tipOverMenu = ProgramTest::waitFor([] { return ::IsWindowVisible(Window::ToolTips::getWindow()) != FALSE; },
                                               2 * hoverTime + 300);
            if (c.choose) {
                clickShownItem(MenuPopups::shownMenu(popup), 0);
            } else {
                RealInput::pressKeys({}, VK_ESCAPE);
            }
            closed = ProgramTest::waitFor([] { return MenuPopups::openPopups().empty(); }, 5000);
            if (!closed) {
                return;
            }
            RealInput::clickAt(c.nextPress ? targetAt : openAt, c.nextDown, c.nextUp);
            if (!c.nextPress) {
                reopened = MenuPopups::waitForAnyPopup() != nullptr;
                if (reopened) {
                    RealInput::pressKeys({}, VK_ESCAPE);
                }
            }
        });
        ASSERT_TRUE(opened);
        ASSERT_TRUE(closed);
        EXPECT_FALSE(tipOverMenu);
        EXPECT_EQ(opener.chosen, c.choose ? 1 : 0);
        if (c.nextPress) {
            EXPECT_TRUE(pumpUntil([&] { return !target.presses.empty(); })) << "the first click after the menu";
            EXPECT_EQ(target.presses, std::vector<std::string>{c.nextPress});
        } else {
            EXPECT_TRUE(reopened) << "the first click after the menu";
            EXPECT_EQ(opener.opened, 2);
            EXPECT_TRUE(target.presses.empty());
        }
        EXPECT_FALSE(opener.pressed);
        EXPECT_FALSE(opener.hovered);
    }
}

} // namespace
} // namespace WindowTest
