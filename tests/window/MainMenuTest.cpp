/*
 * Runs the main window's menu bar with real input from a second thread while the UI thread sits in
 * the menu loop. The five menus are filled with items whose enable, check and text come from
 * callbacks, a recent-file list is read from history.ini, and the save item gets a key from
 * keyboard.ini. The driver thread records what it sees into locals captured by reference. The UI
 * thread checks them only after runDriver has joined that thread. A last real key press, made with
 * no menu open, runs the save item.
 */
#include "MenuFixture.h"
#include "MenuItems.h"
#include "MenuPopups.h"
#include "RealInput.h"

#include "edit/FileHistory.h"
#include "window/BaseMenu.h"
#include "window/WindowMenuManager.h"

#include <gtest/gtest.h>

#include <set>

namespace WindowTest {
namespace {

using Window::WindowMenuManager;

// The five menus of the main window opened with the mouse and the arrow keys: states from the
// callbacks, a key from keyboard.ini in its item, and the numbered recent files, one run by its
// number.
TEST_F(RealInputMenuTest, TheFiveMenusShowTheirStatesAndARecentFileOpensByItsNumber)
{
    // The section names the item by menu caption and item text joined by a colon. The test expects
    // the item to show and answer to this file's key rather than to the code passed to
    // registerShortcut.
    startShortcuts("[shortcut.0]\r\nname=ファイル:上書き保存\r\ncode=" + std::to_string(0x6053) + "\r\n");
    // The file is written before the history loads, so the three paths become its list in this
    // order.
    TempInstall::write(install_.data() / L"history.ini",
                       "[project]\r\n1=C:\\work\\first.svp2\r\n2=C:\\work\\second.svp2\r\n3=C:\\work\\third.svp2\r\n");
    Edit::ProjectHistory history;
    history.load();
    ASSERT_EQ(history.getFileList().size(), 3u);
    resizeClient(800, 600);

    WindowMenuManager& bar = service();
    // modified stays false, so save is expected grayed; looping is true, so the loop item is
    // expected checked.
    const bool modified = false;
    bool looping = true;
    int saves = 0;
    std::vector<int> opened;
    bar.fileMenu.insertItem(L"新規プロジェクトを作成", {});
    const Window::MenuItem save = bar.fileMenu.insertItem(L"上書き保存", [&] { ++saves; });
    bar.setEnableCallback(save, [&] { return modified; });
    bar.registerShortcut({save, &bar.fileMenu}, 0x4053);
    bar.fileMenu.insertSeparator();
    Window::BaseMenu recent(bar.fileMenu, L"最近使ったファイル");
    // Room for three items. The first lambda gets the chosen file's index counted from zero; the
    // second supplies the texts, as pointers into history's strings, each time the submenu opens.
    bar.addItemList(
        recent, 3, [&](int index) { opened.push_back(index); },
        [&] {
            std::vector<const wchar_t*> texts;
            for (const std::wstring& file : history.getFileList()) {
                texts.push_back(file.c_str());
            }
            return texts;
        });
    const Window::MenuItem undo = bar.editMenu.insertItem(L"元に戻す", {});
    bar.setEnableCallback(undo, [] { return false; });
    const Window::MenuItem loop = bar.displayMenu.insertItem(L"ループ再生", {});
    bar.setCheckCallback(loop, [&] { return looping; });
    bar.settingMenu.insertItem(L"環境設定", {});
    bar.etcMenu.insertItem(L"バージョン情報", {});
    EXPECT_EQ(WindowMenuManager::getMenuText(save.menu, save.commandId), L"上書き保存\tCtrl+Shift+S");

    std::vector<HMENU> walked;
    bool saveGrayed = false;
    bool undoGrayed = false;
    bool loopChecked = false;
    std::vector<std::wstring> recentTexts;
    size_t menuColors = 0;
    std::unique_ptr<ScreenPicture> screen;
    const HMENU menus[] = {bar.fileMenu.getHandle(), bar.editMenu.getHandle(), bar.displayMenu.getHandle(),
                           bar.settingMenu.getHandle(), bar.etcMenu.getHandle()};
    // Runs on the driver thread. A popup that never appears ends the drive early, so the checks
    // after runDriver fail instead of the test hanging.
    runDriver([&] {
        RECT caption{};
        ::GetMenuItemRect(mainWindow(), bar.getMenuBar(), 0, &caption);
        // Clicking the bar's first caption opens the file menu and starts the menu loop.
        RealInput::clickAt(centreOf(caption));
        // The right arrow walks along the bar, opening each menu.
        for (HMENU menu : menus) {
            // A menu that does not show within the wait stops the walk, leaving walked shorter
            // than menus.
            if (!MenuPopups::waitForMenu(menu)) {
                break;
            }
            walked.push_back(menu);
            RealInput::pressKeys({}, VK_RIGHT);
        }
        // The states are read while menus are open, after the open callbacks have set them.
        saveGrayed = isGrayed(save.menu, save.commandId);
        undoGrayed = isGrayed(undo.menu, undo.commandId);
        loopChecked = isChecked(loop.menu, loop.commandId);
        // Two Escapes: the first closes the open popup, the second leaves the menu bar.
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
        ::Sleep(200);

        // Beside the first click: on the menu bar a double click opens nothing.
        RealInput::clickAt(RealInput::beside(centreOf(caption)));
        if (!MenuPopups::waitForMenu(bar.fileMenu.getHandle())) {
            return;
        }
        RECT item{};
        ::GetMenuItemRect(nullptr, bar.fileMenu.getHandle(), 3, &item);
        // Position 3 is the recent-files submenu, after new project, save and the separator.
        RealInput::clickAt(centreOf(item));
        const HWND popup = MenuPopups::waitForMenu(recent.getHandle());
        if (!popup) {
            return;
        }
        // Each text carries the &-number prefix added when the submenu was filled.
        for (int i = 0; i < ::GetMenuItemCount(recent.getHandle()); ++i) {
            recentTexts.push_back(itemText(recent.getHandle(), i));
        }
        ::Sleep(200);
        RECT shown{};
        ::GetWindowRect(popup, &shown);
        std::set<uint32_t> colors;
        // Counts the distinct pixel colours inside the popup's screen rectangle. More than two are
        // expected, which a blank or single-colour box would not give.
        const ScreenPicture menu(shown);
        for (int y = 0; y < shown.bottom - shown.top; ++y) {
            for (int x = 0; x < shown.right - shown.left; ++x) {
                colors.insert(menu.at(x, y));
            }
        }
        menuColors = colors.size();
        screen = std::make_unique<ScreenPicture>(RECT{0, 0, 800, 600});
        // The key '2' picks the item marked &2, closing the menus and passing index 1 to the
        // choice callback.
        RealInput::pressKeys({}, '2');
    });

    EXPECT_EQ(walked, std::vector<HMENU>(std::begin(menus), std::end(menus)));
    EXPECT_TRUE(saveGrayed);
    EXPECT_TRUE(undoGrayed);
    EXPECT_TRUE(loopChecked);
    EXPECT_EQ(recentTexts, (std::vector<std::wstring>{L"&1 C:\\work\\first.svp2", L"&2 C:\\work\\second.svp2",
                                                      L"&3 C:\\work\\third.svp2"}));
    EXPECT_EQ(opened, std::vector<int>{1});
    EXPECT_TRUE(MenuPopups::openPopups().empty());
    ASSERT_NE(screen, nullptr);
    screen->save(L"main-menu-recent-files.png");
    EXPECT_GT(menuColors, 2u);

    // The key from keyboard.ini runs the item.
    pressKeys({VK_CONTROL, VK_SHIFT}, 'S');
    // The test expects the key to run the item once even though its enable callback returns false.
    EXPECT_EQ(saves, 1);
}

} // namespace
} // namespace WindowTest
