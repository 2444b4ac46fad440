/*
 * Checks the menu classes without real input, by sending menu messages to the main window and by
 * replacing PopupMenu's chooser. The tests cover how command ids are handed out and that a popup
 * runs its choice only after its closed callback. They also cover how WM_INITMENUPOPUP refreshes
 * enable, check and text through the callbacks, and how the shortcut text after a tab is replaced.
 * The last ones cover how a recent-file list is numbered and turned into shortcuts, and that
 * clearing the menus keeps counting ids.
 */
#include "MenuFixture.h"
#include "MenuItems.h"
#include "window/BaseMenu.h"
#include "window/WindowMenuManager.h"

#include <gtest/gtest.h>

namespace WindowTest {
namespace {

using Window::WindowMenuManager;

TEST(PopupMenuTest, NumbersCommandsAndRunsTheChosenOneAfterClosing)
{
    Window::PopupMenu menu;
    std::vector<std::string> calls;
    bool trackingInAction = false;
    const Window::MenuItem first = menu.insertItem(L"first", [&] { calls.push_back("first"); });
    menu.insertSeparator();
    Window::BaseMenu sub(menu, L"sub");
    const Window::MenuItem second = sub.insertItem(L"second", [&] {
        calls.push_back("second");
        trackingInAction = Window::PopupMenu::isTracking();
    });
    // Ids count up from 40000 in insertion order across the menu and its submenu; the separator
    // takes no id.
    EXPECT_EQ(first.commandId, 40000);
    EXPECT_EQ(second.commandId, 40001);
    // Position 2 because the separator at 1 counts as a position; a handle that is not a submenu
    // gives -1.
    EXPECT_EQ(menu.findSubMenuPosition(sub.getHandle()), 2);
    EXPECT_EQ(menu.findSubMenuPosition(nullptr), -1);

    // A choice runs after the closed callback; no choice still closes.
    for (const int32_t chosen : {second.commandId, 0}) {
        // For one loop pass the chooser replaces choosing an item. It receives the shown handle
        // and a point, and returns the command, 0 meaning none.
        const System::SeamInstall<Window::PopupMenu::Chooser> chooser(Window::PopupMenu::chooser(),
                                                                      [&](HMENU shown, POINT) {
                                                                          EXPECT_EQ(shown, menu.getHandle());
                                                                          EXPECT_TRUE(Window::PopupMenu::isTracking());
                                                                          return chosen;
                                                                      });
        // Chosen second, then nothing, gives closed, second, closed. The action runs after the
        // closed callback while isTracking is still true, and no choice still calls closed.
        menu.show([&] { calls.push_back("closed"); });
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"closed", "second", "closed"}));
    EXPECT_TRUE(trackingInAction);
    EXPECT_FALSE(Window::PopupMenu::isTracking());
}

TEST_F(MenuFixture, MenuBarRefreshesEnableCheckAndTextWhenAMenuOpens)
{
    WindowMenuManager& bar = service();
    // The bar is the main window's own menu, with five captions from ファイル to その他.
    ASSERT_EQ(::GetMenu(mainWindow()), bar.getMenuBar());
    EXPECT_EQ(::GetMenuItemCount(bar.getMenuBar()), 5);
    EXPECT_EQ(itemText(bar.getMenuBar(), 0), L"ファイル");
    EXPECT_EQ(itemText(bar.getMenuBar(), 4), L"その他");

    bool enabled = false;
    bool checked = true;
    int runs = 0;
    const wchar_t* caption = L"保存しない";
    const Window::MenuItem save = bar.fileMenu.insertItem(L"保存", [&] { ++runs; });
    const Window::MenuItem loop = bar.displayMenu.insertItem(L"ループ再生", {});
    bar.setEnableCallback(save, [&] { return enabled; });
    // The states below still follow enabled, so this second callback returning true does not
    // override the first.
    bar.setEnableCallback(save, [] { return true; });
    bar.setCheckCallback(loop, [&] { return checked; });
    bar.setTextCallback(save, [&] { return caption; });
    // Set before any text callback runs; the caption from the callback replaces only the part
    // before the tab, as the expected 保存しない\tCtrl+S shows.
    WindowMenuManager::setMenuShortcutText(save.menu, save.commandId, L"Ctrl+S");

    const auto open = [&] {
        ::SendMessageW(mainWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(bar.fileMenu.getHandle()), 0);
    };
    // Sending WM_INITMENUPOPUP for the file menu also refreshes the loop item in the display menu,
    // as its check state shows.
    open();
    // Looked up by command on the bar itself, which works because MF_BYCOMMAND searches its
    // submenus.
    EXPECT_TRUE(isGrayed(bar.getMenuBar(), save.commandId));
    EXPECT_TRUE(isChecked(bar.getMenuBar(), loop.commandId));
    EXPECT_EQ(WindowMenuManager::getMenuText(save.menu, save.commandId), L"保存しない\tCtrl+S");

    enabled = true;
    checked = false;
    caption = L"保存";
    open();
    EXPECT_FALSE(isGrayed(bar.getMenuBar(), save.commandId));
    EXPECT_FALSE(isChecked(bar.getMenuBar(), loop.commandId));
    EXPECT_EQ(WindowMenuManager::getMenuText(save.menu, save.commandId), L"保存\tCtrl+S");

    ::SendMessageW(mainWindow(), WM_COMMAND, MAKEWPARAM(save.commandId, 0), 0);
    // A WM_COMMAND carrying the item's id runs its action.
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuFixture, ShortcutTextReplacesOnlyThePartAfterTheTab)
{
    WindowMenuManager& bar = service();
    const Window::MenuItem item = bar.editMenu.insertItem(L"元に戻す", {});
    const struct {
        const wchar_t* before;
        const wchar_t* shortcut;
        const wchar_t* after;
    } cases[] = {
        {L"元に戻す", L"Ctrl+Z", L"元に戻す\tCtrl+Z"},
        {L"元に戻す\tCtrl+Z", L"Ctrl+Shift+Z", L"元に戻す\tCtrl+Shift+Z"},
        {L"元に戻す\tCtrl+Z", L"", L"元に戻す"},
    };
    // Each case writes its starting text straight into the item, then sets the shortcut. With no
    // tab one is added, an existing tab part is replaced, and an empty shortcut removes the tab
    // with it.
    for (const auto& c : cases) {
        std::wstring before = c.before;
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = before.data();
        ASSERT_TRUE(::SetMenuItemInfoW(item.menu, static_cast<UINT>(item.commandId), FALSE, &info));
        WindowMenuManager::setMenuShortcutText(item.menu, item.commandId, c.shortcut);
        EXPECT_EQ(WindowMenuManager::getMenuText(item.menu, item.commandId), c.after) << c.before;
    }
}

TEST_F(MenuFixture, RecentFilesAreNumberedUntilRegisteredAsShortcuts)
{
    // With no text no keyboard.ini is written, so the table starts empty.
    startShortcuts();
    WindowMenuManager& bar = service();
    Window::BaseMenu recent(bar.fileMenu, L"最近使ったファイル");
    std::vector<const wchar_t*> files{L"C:\\a.svp2", L"C:\\b.svp2"};
    std::vector<int> opened;
    Window::WindowMenu::ItemList* list = bar.addItemList(
        recent, 3, [&](int index) { opened.push_back(index); }, [&] { return files; });

    ::SendMessageW(mainWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(recent.getHandle()), 0);
    // Two files in a list with room for three give two items, numbered &1 and &2 with the path
    // after a space.
    ASSERT_EQ(::GetMenuItemCount(recent.getHandle()), 2);
    EXPECT_EQ(itemText(recent.getHandle(), 0), L"&1 C:\\a.svp2");
    EXPECT_EQ(itemText(recent.getHandle(), 1), L"&2 C:\\b.svp2");
    ::SendMessageW(mainWindow(), WM_COMMAND, MAKEWPARAM(list->firstId + 1, 0), 0);
    // Command firstId + 1 is the second item and reaches the callback as index 1.
    EXPECT_EQ(opened, std::vector<int>{1});

    // After this the items lose their numbers, and a third file added later still gives two items.
    list->registerShortcuts(bar.fileMenu);
    files.push_back(L"C:\\c.svp2");
    ::SendMessageW(mainWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(recent.getHandle()), 0);
    ASSERT_EQ(::GetMenuItemCount(recent.getHandle()), 2);
    EXPECT_EQ(itemText(recent.getHandle(), 0), L"C:\\a.svp2");
    // Each item became an entry named by the menu caption, a colon and its path, carrying the
    // item's command id.
    ASSERT_EQ(shortcuts().getEntries().size(), 2u);
    EXPECT_EQ(shortcuts().getEntries()[1].name, L"ファイル:C:\\b.svp2");
    EXPECT_EQ(shortcuts().getEntries()[1].commandId, list->firstId + 1);
}

TEST_F(MenuFixture, ClearingTheMenusKeepsCountingCommandIds)
{
    startShortcuts();
    WindowMenuManager& bar = service();
    const Window::MenuItem before = bar.etcMenu.insertItem(L"バージョン情報", {});
    bar.registerShortcut({before, &bar.etcMenu}, 0x70);
    // Items and shortcut entries go, but the bar keeps its five captions.
    bar.clearMenus();
    EXPECT_EQ(::GetMenuItemCount(bar.etcMenu.getHandle()), 0);
    EXPECT_TRUE(shortcuts().getEntries().empty());
    EXPECT_EQ(::GetMenuItemCount(bar.getMenuBar()), 5);
    const Window::MenuItem after = bar.etcMenu.insertItem(L"バージョン情報", {});
    // The counter is not reset, so the next item gets the old id plus one rather than reusing it.
    EXPECT_EQ(after.commandId, before.commandId + 1);
}

} // namespace
} // namespace WindowTest
