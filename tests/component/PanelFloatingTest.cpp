/*
 * Checks that a docked panel, here the log component, can be floated through its context menu and
 * docked again from the floating window's system menu. The fixture holds the fonts, logger and log
 * component singletons in optionals, so a test can destroy and rebuild the log component in place.
 * Choices in the panel's own menu are scripted by swapping in a chooser that finds a command by
 * its text. Input to the floating window comes from a driver that sends real key and mouse events.
 * The test then checks the window handle, the layout area and the stored floating placement after
 * each step.
 */
#include "../window/MenuFixture.h"
#include "../window/MenuItems.h"
#include "../window/MenuPopups.h"
#include "../window/RealInput.h"

#include "component/log/LogComponent.h"
#include "control/ControlFonts.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowFloating.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A docked panel (the log window, hidden by default) floats and docks back through its menus.
class RealInputPanelFloatingTest : public WindowTest::MenuFixture {
protected:
    RealInputPanelFloatingTest()
    {
        fonts_.emplace(L"IPAGothic");
        logger_.emplace();
        log_.emplace();
    }
    // The holders are reset in the reverse order of their creation, so the log component goes
    // first and the fonts last.
    ~RealInputPanelFloatingTest() override
    {
        log_.reset();
        logger_.reset();
        fonts_.reset();
    }

    static Component::LogComponent& log() { return System::Singleton<Component::LogComponent>::get(); }
    // The log component is handed out as its window client base, which is where the floating,
    // layout and window-handle state the test reads lives.
    static Window::WindowClient& panel() { return log(); }

    // Picks the menu item with the given text from the panel's context menu without showing a
    // popup, then pumps messages so the chosen command can take effect.
    void chooseInWindowMenu(const wchar_t* text)
    {
        {
            // The seam lasts only for this block, so it ends before the pump and only this one
            // context-menu call sees the scripted choice.
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(),
                [text](HMENU menu, POINT) { return WindowTest::findCommand(menu, text); });
            panel().procContextMenu(0, 0);
        }
        pumpFor(100);
    }

    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::optional<System::SingletonHolder<System::Logger>> logger_;
    std::optional<System::SingletonHolder<Component::LogComponent>> log_;
};

TEST_F(RealInputPanelFloatingTest, APanelFloatsAndDocksBackThroughItsWindowMenuKeepingItsSettings)
{
    resizeClient(1000, 700);
    panel().setVisible(true);
    service().updateLayout();
    // The docked size and area are kept so the test can check later that floating keeps the size
    // and docking returns to the same area.
    const Window::Rect docked = panel().rect;
    ASSERT_GT(docked.width, 0);
    const int32_t area = panel().layout.area;

    chooseInWindowMenu(L"ウィンドウを分離");
    ASSERT_TRUE(panel().isFloating());
    // While floating, the panel's own handle is the floating window's handle.
    const HWND floating = panel().floatingWindow->getWindow();
    EXPECT_TRUE(::IsWindowVisible(floating));
    EXPECT_EQ(panel().hwnd, floating);
    EXPECT_EQ(panel().layout.w, docked.width);
    EXPECT_EQ(panel().layout.h, docked.height);
    EXPECT_EQ(log().view.rect.y, 0) << "the hidden title row keeps no place";
    ::SetWindowPos(floating, nullptr, 40, 50, 320, 300, SWP_NOZORDER | SWP_NOACTIVATE);

    // Docked again from the floating window's own system menu, with the keyboard and the mouse.
    const HMENU systemMenu = ::GetSystemMenu(floating, FALSE);
    bool menuShown = false;
    // The driver presses Alt+Space to open the floating window's system menu and clicks its first
    // item. The result is recorded in menuShown, and the click is only attempted when the menu
    // appeared.
    runDriver(
        [&] {
            WindowTest::RealInput::pressKeys({VK_MENU}, VK_SPACE);
            menuShown = WindowTest::MenuPopups::waitForMenu(systemMenu) != nullptr;
            if (menuShown) {
                RECT item{};
                ::GetMenuItemRect(nullptr, systemMenu, 0, &item);
                WindowTest::RealInput::clickAt(WindowTest::centreOf(item));
            }
        },
        floating);
    pumpFor(100);
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(panel().isFloating());
    EXPECT_FALSE(::IsWindow(floating));
    EXPECT_EQ(panel().hwnd, mainWindow());
    // Docking puts the panel back into the area it had before it floated.
    EXPECT_EQ(panel().layout.area, area);
    EXPECT_GT(panel().rect.width, 0);
    EXPECT_GT(log().view.rect.y, 0) << "below the title row again";
    // Where it floated is kept for the next time.
    EXPECT_EQ(panel().layout.x, 40);
    EXPECT_EQ(panel().layout.w, 320);

    // The placement outlives the panel, as the settings file keeps it.
    log_.reset();
    // A fresh log component starts docked but reads the same floating placement back, so its
    // height is still 300.
    log_.emplace();
    EXPECT_FALSE(panel().isFloating());
    EXPECT_EQ(panel().layout.x, 40);
    EXPECT_EQ(panel().layout.h, 300);
}

} // namespace
