/*
 * Checks that a panel leaves the main window as a floating window and docks back, both through its
 * window menu and through the floating window's system menu, keeping its layout each time. The
 * nested Panel sends the framework's recreateClient to the fixture's rebuild, which counts builds,
 * so the tests can see when and how often a rebuild happens.
 */
#include "MenuFixture.h"
#include "MenuItems.h"
#include "window/BaseMenu.h"
#include "window/WindowFloating.h"

#include <gtest/gtest.h>

namespace WindowTest {
namespace {

class FloatingPanelTest : public MenuFixture {
protected:
    // A panel that the window service rebuilds through the fixture, as the real panels rebuild
    // through their holders.
    class Panel : public TestPanel {
    public:
        // Every build uses the same id and section, which is how the rebuilt panel finds its
        // floating or docked layout again.
        Panel(FloatingPanelTest& test) : TestPanel(L"テキスト編集", "Window.setting.text", defaults, 2), test_(test) {}
        // rebuild destroys this very panel through panel_, so nothing may touch it after the call.
        void recreateClient() override { test_.rebuild(); }

        static constexpr Window::DefaultLayout defaults{0.5f, 0.7f, 0.8f, 1.0f, 3, true};

    private:
        FloatingPanelTest& test_;
    };

    // The panel is destroyed before the base fixture and its window service go.
    ~FloatingPanelTest() override { panel_.reset(); }

    void rebuild()
    {
        panel_.reset();
        panel_ = std::make_unique<Panel>(*this);
        ++builds_;
    }

    void chooseInWindowMenu(const wchar_t* text)
    {
        // For this scope the popup menu's chooser is replaced: instead of showing a menu, the
        // lambda returns the command whose text matches.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(), [text](HMENU menu, POINT) { return findCommand(menu, text); });
        // The context menu at (0, 0) is the panel's window menu, and the installed chooser picks
        // the item from it.
        panel_->procContextMenu(0, 0);
    }

    std::unique_ptr<Panel> panel_;
    int builds_ = 0;
};

TEST_F(FloatingPanelTest, PanelFloatsAndDocksBackThroughItsWindowMenu)
{
    resizeClient(800, 600);
    addDefaultPanels();
    rebuild();
    service().updateLayout();
    const Window::Rect docked = panel_->rect;
    ASSERT_GT(docked.width, 0);

    chooseInWindowMenu(L"ウィンドウを分離");
    // Rebuilt only after the menu's command has returned.
    EXPECT_EQ(builds_, 1);
    pumpFor(100);
    ASSERT_EQ(builds_, 2);
    ASSERT_TRUE(panel_->isFloating());
    const HWND floating = panel_->floatingWindow->getWindow();
    EXPECT_EQ(panel_->hwnd, floating);
    // The floating layout keeps the width the panel had while docked.
    EXPECT_EQ(panel_->layout.w, docked.width);
    const auto& clients = service().getDockedClients();
    // clients is a reference to the service's list, so the later search sees the list after
    // docking back.
    EXPECT_EQ(std::find(clients.begin(), clients.end(), panel_.get()), clients.end());

    chooseInWindowMenu(L"ウィンドウを統合");
    pumpFor(100);
    ASSERT_EQ(builds_, 3);
    EXPECT_FALSE(panel_->isFloating());
    EXPECT_FALSE(::IsWindow(floating));
    // Area 3 is the one from the panel's defaults.
    EXPECT_EQ(panel_->layout.area, 3);
    EXPECT_EQ(panel_->hwnd, mainWindow());
    EXPECT_NE(std::find(clients.begin(), clients.end(), panel_.get()), clients.end());
}

TEST_F(FloatingPanelTest, FloatingSystemMenuMergesAndMaximisingKeepsThePlacement)
{
    resizeClient(800, 600);
    rebuild();
    panel_->setFloating(true);
    pumpFor(100);
    ASSERT_TRUE(panel_->isFloating());
    const HWND floating = panel_->floatingWindow->getWindow();
    ::SetWindowPos(floating, nullptr, 100, 120, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(floating, SW_MAXIMIZE);
    // Maximising sets zoom but leaves the layout at the restored position and size, 100 and 300.
    EXPECT_EQ(panel_->layout.zoom, 1);
    EXPECT_EQ(panel_->layout.x, 100);
    EXPECT_EQ(panel_->layout.w, 300);
    ::ShowWindow(floating, SW_RESTORE);

    ::SendMessageW(floating, WM_SYSCOMMAND, Window::WindowFloating::mergeCommand, 0);
    pumpFor(100);
    EXPECT_FALSE(panel_->isFloating());
    EXPECT_EQ(panel_->layout.area, 3);
}

} // namespace
} // namespace WindowTest
