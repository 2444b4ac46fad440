/*
 * Drives the shortcut key dialog against a main window whose file and edit menus carry Ctrl+S and
 * Ctrl+Z commands, plus a registered playback command with no menu item, and checks where an
 * accepted or a cancelled edit ends up. start must run before a dialog is built, since it puts
 * keyboard.ini in place and registers the commands the dialog lists. Entries and dialog rows line
 * up as 0 save, 1 undo, 2 playback. One test types real keys into the list's in-place editor, two
 * call the dialog's methods directly, and the last checks the key code encoding on its own.
 */
#include "dialog/ShortcutKeyDialog.h"

#include "dialog/DialogItemKeyCode.h"
#include "dialog/DialogTestSupport.h"
#include "dialog/ListViewInput.h"
#include "support/DialogDriver.h"
#include "window/MenuFixture.h"
#include "window/WindowMenuManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using DialogTest::DialogInput;
using DialogTest::ListGeometry;
using Support::DialogDriver;
using testing::HasSubstr;
using testing::Not;
using Window::WindowMenuManager;
using WindowTest::RealInput;

namespace {

// The main window's menus with two commands shown in them and one of its own, keyboard.ini
// holding a key of a command not registered in this run.
class ShortcutKeyDialogFixture : public WindowTest::MenuFixture {
protected:
    void start(const std::string& keyboardIni)
    {
        // Called first so the keyboard.ini text is in place before the commands below are
        // registered; test 2 relies on this when its file overrides save to 0x4044.
        startShortcuts(keyboardIni);
        resizeClient(900, 700);
        ::ShowWindow(mainWindow(), SW_SHOW);
        WindowMenuManager& bar = service();
        save_ = bar.fileMenu.insertItem(L"上書き保存", {});
        // 0x4053 is Ctrl+S in this encoding: the low byte is the virtual key ('S' is 0x53) and
        // Ctrl adds 0x4000, as the menu text "\tCtrl+S" in the later tests shows.
        bar.registerShortcut({save_, &bar.fileMenu}, 0x4053);
        undo_ = bar.editMenu.insertItem(L"元に戻す", {});
        // Likewise 0x405A is Ctrl with 'Z'.
        bar.registerShortcut({undo_, &bar.editMenu}, 0x405A);
        // Registered with 0x20 as its default key and no menu item; restoreAllDefaults brings it
        // back to 0x20 after the file in test 2 set it to 0.
        shortcuts().registerCommand(
            L"再生:停止", 0x20, [] {}, nullptr, 0);
    }

    std::string keyboardIni() { return TempInstall::read(install_.data() / L"keyboard.ini"); }
    Window::Shortcut& entry(size_t index) { return shortcuts().getEntries().at(index); }

    // The name in this line belongs to no command registered here, and every test expects the line
    // to survive in keyboard.ini.
    static constexpr const char* unregistered = "[shortcut.0]\r\nname=プラグイン:未登録\r\ncode=16449\r\n";
    Window::MenuItem save_;
    Window::MenuItem undo_;
};

using RealInputShortcutKeyDialog = ShortcutKeyDialogFixture;

TEST_F(RealInputShortcutKeyDialog, CapturedKeysReachTheEntriesTheMenusAndKeyboardIni)
{
    start(unregistered);
    Dialog::ShortcutKeyDialog dialog(L"ショートカットキーの設定");
    std::wstring cue;
    std::wstring focusedText = L"?";
    std::wstring afterCtrl = L"?";
    std::wstring captured;
    std::wstring nameless = L"?";
    std::wstring firstLine;
    std::unique_ptr<WindowTest::ScreenPicture> picture;
    {
        // The callback runs while the dialog is shown and uses real clicks and keys, so it only
        // stores what it reads into the locals, which are checked after show returns.
        DialogInput input([&](HWND window) {
            const ListGeometry geometry{ListGeometry::find(window)};
            const HWND editor = ::FindWindowExW(geometry.list, nullptr, L"Edit", nullptr);
            // Clicking the key column of row 0 opens the in-place Edit control found above; it
            // starts empty with a cue banner instead of showing the current key.
            RealInput::clickAt(geometry.cellCentre(0, 1));
            wchar_t banner[64] = {};
            ::SendMessageW(editor, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 64);
            cue = banner;
            focusedText = Dialog::DialogItem::getControlText(editor);
            // Ctrl on its own is not a key, so the editor stays empty.
            RealInput::pressKeys({}, VK_CONTROL);
            afterCtrl = Dialog::DialogItem::getControlText(editor);
            RealInput::pressKeys({VK_CONTROL, VK_SHIFT}, 'S');
            captured = Dialog::DialogItem::getControlText(editor);
            // Moving to row 1 ends the edit of row 0, which commits the captured text to that
            // row's keyText.
            RealInput::clickAt(geometry.cellCentre(1, 1));
            firstLine = dialog.getList()->getItemList()[0]->keyText;
            // VK_OEM_1 has no key name (makeCode gives 0 for it in the last test), so row 1 is
            // cleared and entry 1 ends with code 0.
            RealInput::pressKeys({}, VK_OEM_1);
            nameless = Dialog::DialogItem::getControlText(editor);
            RealInput::clickAt(geometry.cellCentre(2, 1));
            RealInput::pressKeys({}, VK_F5);
            // Taken before OK so the saved picture shows the dialog with its edits.
            picture = std::make_unique<WindowTest::ScreenPicture>(DialogTest::screenRect(window));
            RealInput::clickAt(
                WindowTest::centreOf(DialogTest::screenRect(::GetDlgItem(window, Dialog::DialogTemplate::okId))));
        });
        // show returns true on OK; the enclosing braces end the input object's lifetime before the
        // checks.
        EXPECT_TRUE(dialog.show());
    }
    EXPECT_EQ(cue, L"キーを入力してください");
    EXPECT_EQ(focusedText, L"");
    EXPECT_EQ(afterCtrl, L"");
    EXPECT_EQ(captured, L"Ctrl+Shift+S");
    EXPECT_EQ(firstLine, L"Ctrl+Shift+S");
    EXPECT_EQ(nameless, L"");

    // Ctrl+Shift+S encodes as 0x6053: Shift adds 0x2000 on top of Ctrl's 0x4000 and 'S' (0x53).
    EXPECT_EQ(entry(0).code, 0x6053);
    EXPECT_EQ(entry(1).code, 0);
    EXPECT_EQ(entry(2).code, VK_F5);
    EXPECT_EQ(WindowMenuManager::getMenuText(save_.menu, save_.commandId), L"上書き保存\tCtrl+Shift+S");
    // Undo's code is now 0, so its menu text loses the tab and key.
    EXPECT_EQ(WindowMenuManager::getMenuText(undo_.menu, undo_.commandId), L"元に戻す");
    const std::string file = keyboardIni();
    // keyboard.ini stores codes in decimal: 24659 is 0x6053 and 116 below is VK_F5 (0x74).
    EXPECT_THAT(file, HasSubstr("name=" + System::wideToUtf8(entry(0).name) + "\r\ncode=24659\r\n"));
    EXPECT_THAT(file, HasSubstr("name=" + System::wideToUtf8(entry(1).name) + "\r\ncode=0\r\n"));
    EXPECT_THAT(file, HasSubstr("name=再生:停止\r\ncode=116\r\n"));
    EXPECT_THAT(file, HasSubstr("name=プラグイン:未登録\r\ncode=16449\r\n"));
    ASSERT_TRUE(picture);
    picture->save(L"shortcut-key-dialog.png");
}

using ShortcutKeyDialogTest = ShortcutKeyDialogFixture;

TEST_F(ShortcutKeyDialogTest, RestoringDefaultsKeepsTheLinesOfCommandsNotRegistered)
{
    // The file overrides save to 16452 (0x4044) and the playback command to 0, as the two asserts
    // confirm before the dialog opens.
    start(std::string(unregistered) + "[shortcut.1]\r\nname=ファイル:上書き保存\r\ncode=16452\r\n" +
          "[shortcut.2]\r\nname=再生:停止\r\ncode=0\r\n");
    ASSERT_EQ(entry(0).code, 0x4044);
    ASSERT_EQ(entry(2).code, 0);
    Dialog::ShortcutKeyDialog dialog(L"ショートカットキーの設定");
    std::wstring restoredOne;
    DialogDriver driver({[&](HWND window) {
        auto* list = dialog.getList();
        // restoreDefault acts on contextRow, so row 0 is set there first, as a context menu would.
        list->contextRow = list->getItemList()[0];
        dialog.restoreDefault();
        restoredOne = list->getItemList()[0]->keyText;
        dialog.restoreAllDefaults();
        DialogDriver::command(window, Dialog::DialogTemplate::okId);
    }});
    EXPECT_TRUE(dialog.show());
    // Restoring row 0 alone brings back its default Ctrl+S.
    EXPECT_EQ(restoredOne, L"Ctrl+S");
    EXPECT_EQ(entry(0).code, 0x4053);
    EXPECT_EQ(entry(2).code, 0x20);
    EXPECT_EQ(WindowMenuManager::getMenuText(save_.menu, save_.commandId), L"上書き保存\tCtrl+S");
    // With every entry back at its default the expected file holds only the unregistered line, so
    // entries at their defaults write no line.
    EXPECT_EQ(keyboardIni(), "[shortcut.0]\r\nname=プラグイン:未登録\r\ncode=16449\r\n");
}

TEST_F(ShortcutKeyDialogTest, CancelLeavesEntriesMenusAndFile)
{
    start(unregistered);
    const std::string before = keyboardIni();
    Dialog::ShortcutKeyDialog dialog(L"ショートカットキーの設定");
    DialogDriver driver({[&](HWND window) {
        // The dialog's rows are edited directly; with Cancel none of these edits may reach the
        // entries, the menus or keyboard.ini.
        dialog.getList()->getItemList()[0]->setCode(0x6053);
        dialog.restoreAllDefaults();
        dialog.getList()->getItemList()[1]->setCode(0);
        DialogDriver::command(window, IDCANCEL);
    }});
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(entry(0).code, 0x4053);
    EXPECT_EQ(entry(1).code, 0x405A);
    EXPECT_EQ(WindowMenuManager::getMenuText(save_.menu, save_.commandId), L"上書き保存\tCtrl+S");
    // Compared byte for byte with the text read before the dialog opened.
    EXPECT_EQ(keyboardIni(), before);
}

TEST(DialogItemKeyCode, KeysWithoutANameGiveNoCode)
{
    using Dialog::DialogItemKeyCode;
    // Worked codes: 0x53 + 0x4000 + 0x2000 = 0x6053; VK_F5 0x74 + Alt 0x1000 = 0x1074.
    EXPECT_EQ(DialogItemKeyCode::makeCode('S', {.ctrl = true, .shift = true}), 0x6053);
    EXPECT_EQ(DialogItemKeyCode::makeCode(VK_F5, {.alt = true}), 0x1074);
    // A key without a name gives 0 even with a modifier held.
    EXPECT_EQ(DialogItemKeyCode::makeCode(VK_OEM_1, {.ctrl = true}), 0);
    // Passing 0x1053, which already carries Alt's 0x1000 bit, as the key also gives 0.
    EXPECT_EQ(DialogItemKeyCode::makeCode(0x1053, {}), 0);
}

} // namespace
