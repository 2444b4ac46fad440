/*
 * Tests Window::Shortcut key-code names and the shortcut table set up through MenuFixture. It
 * covers loading keyboard.ini sections and resolving stored assignments against registered
 * defaults. It also covers saving only what differs from the defaults, and real keyboard input
 * reaching menu items and commands. The code layout is taken from the cases: the low byte is the
 * Windows virtual key, 0x4000 adds Ctrl, 0x2000 Shift and 0x1000 Alt.
 */
#include "../support/LogCapture.h"
#include "MenuFixture.h"
#include "undo/UndoService.h"
#include "window/WindowMenuManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace WindowTest {
namespace {

using Window::Shortcut;
using Window::WindowMenuManager;

// Builds one section as the loader reads it and saveFile writes it: CRLF line ends and the code in
// decimal.
std::string section(int number, const char* name, int code)
{
    return "[shortcut." + std::to_string(number) + "]\r\nname=" + name + "\r\ncode=" + std::to_string(code) + "\r\n";
}

TEST(ShortcutTest, CodeNames)
{
    // For example, 0x1074 is Alt with virtual key 0x74 (F5); 0x4000 alone names the modifier with
    // an empty key part.
    const struct {
        int32_t code;
        const wchar_t* name;
    } cases[] = {
        {0x6041, L"Ctrl+Shift+A"},     {0x4000, L"Ctrl+"}, {0x1074, L"Alt+F5"}, {0x0026, L"↑"},
        {0x206B, L"Shift++ (NumPad)"}, {0x0000, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shortcut::getCodeName(c.code), c.name) << std::hex << c.code;
    }
}

TEST_F(MenuFixture, KeyWithoutNameReadsEmptyAndWarns)
{
    startShortcuts();
    const Support::LogCapture log;
    // Key byte 0xFF has no name: the result is empty and one warning carries the whole code in
    // eight hex digits.
    EXPECT_EQ(Shortcut::getCodeName(0x40FF), L"");
    EXPECT_EQ(log.of("WARN"),
              std::vector<std::string>{"Window::Shortcut::getCodeName|invalid shortcut key code. 000040ff"});
}

TEST_F(MenuFixture, NoKeyReadsEmptyWithoutAWarning)
{
    startShortcuts();
    const Support::LogCapture log;
    // Zero means no key assigned, which is not an error, so nothing is logged.
    EXPECT_EQ(Shortcut::getCodeName(0), L"");
    EXPECT_TRUE(log.of("WARN").empty());
}

TEST_F(MenuFixture, StoredAssignmentsWinAndDefaultsGoToTheFirstRegistration)
{
    // Section 3 lacks its code: loading ends before it.
    startShortcuts(section(0, "ファイル:保存", 0x6053) + section(1, "編集:削除", 0) +
                   section(2, "編集:コピー", 0x4043) + "[shortcut.3]\r\nname=編集:貼り付け\r\n");
    // Order matters: a stored assignment claims its code first, and a default is given only if no
    // stored entry or earlier registration holds it. コピー2 asks for 0x4043 before 編集:コピー registers,
    // but the stored entry already owns that code.
    auto& table = shortcuts();
    table.registerCommand(L"編集:コピー2", 0x4043, {}, nullptr, 0);
    table.registerCommand(L"ファイル:保存", 0x4053, {}, nullptr, 0);
    table.registerCommand(L"ファイル:別名保存", 0x4053, {}, nullptr, 0);
    table.registerCommand(L"編集:削除", 0x2E, {}, nullptr, 0);
    table.registerCommand(L"編集:コピー", 0x4044, {}, nullptr, 0);
    table.registerCommand(L"編集:貼り付け", 0x4056, {}, nullptr, 0);
    const std::vector<std::pair<std::wstring, int32_t>> expected{
        {L"編集:コピー2", 0},           // lost its key to the stored assignment below
        {L"ファイル:保存", 0x6053},     // stored
        {L"ファイル:別名保存", 0x4053}, // its default was free again
        {L"編集:削除", 0},              // stored as no key
        {L"編集:コピー", 0x4043},       // stored, taken from an earlier entry
        {L"編集:貼り付け", 0x4056},     // its section was not loaded
    };
    // Entries stay in registration order, so the index matches the expected list.
    ASSERT_EQ(table.getEntries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.getEntries()[i].name, expected[i].first);
        EXPECT_EQ(table.getEntries()[i].code, expected[i].second) << i;
    }
}

TEST_F(MenuFixture, SavingKeepsAssignmentsOfCommandsNotRegisteredNow)
{
    startShortcuts(section(0, "プラグイン:実行", 0x4050) + section(1, "ファイル:保存", 0x6053));
    shortcuts().registerCommand(L"ファイル:保存", 0x4053, {}, nullptr, 0);
    shortcuts().registerCommand(L"ファイル:開く", 0x404F, {}, nullptr, 0);
    // Entry 1 is ファイル:開く; it now shares 0x4050 with the stored, unregistered プラグイン:実行, and both
    // are kept.
    shortcuts().getEntries()[1].code = 0x4050;
    shortcuts().saveFile();

    std::ifstream file(install_.data() / L"keyboard.ini", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Registered commands that differ from their defaults come first in registration order, then
    // stored assignments of unregistered commands; the sections are renumbered from 0.
    EXPECT_EQ(text.str(), section(0, "ファイル:保存", 0x6053) + section(1, "ファイル:開く", 0x4050) +
                              section(2, "プラグイン:実行", 0x4050));
}

TEST_F(MenuFixture, SavingAtDefaultsWritesAnEmptyFile)
{
    startShortcuts();
    shortcuts().registerCommand(L"ファイル:保存", 0x4053, {}, nullptr, 0);
    shortcuts().saveFile();
    // Nothing differs from its default, so the file is written with zero bytes rather than left
    // absent.
    EXPECT_EQ(std::filesystem::file_size(install_.data() / L"keyboard.ini"), 0u);
}

TEST_F(RealInputMenuTest, AssignedKeyShowsInTheMenuAndRunsTheItem)
{
    startShortcuts(section(0, "ファイル:保存", 0x6053));
    WindowMenuManager& bar = service();
    int saves = 0;
    int fives = 0;
    const Window::MenuItem save = bar.fileMenu.insertItem(L"保存", [&] { ++saves; });
    // The default 0x4053 loses to the stored 0x6053, which is why the menu text reads
    // Ctrl+Shift+S.
    bar.registerShortcut({save, &bar.fileMenu}, 0x4053);
    shortcuts().registerCommand(
        L"再生", VK_F5, [&] { ++fives; }, nullptr, 0);
    EXPECT_EQ(WindowMenuManager::getMenuText(save.menu, save.commandId), L"保存\tCtrl+Shift+S");

    pressKeys({VK_CONTROL, VK_SHIFT}, 'S');
    EXPECT_EQ(saves, 1);
    // Ctrl+S no longer runs the item because its key moved to Ctrl+Shift+S.
    pressKeys({VK_CONTROL}, 'S');
    EXPECT_EQ(saves, 1);
    // Ctrl and Shift fall back to the plain key, Alt does not.
    pressKeys({VK_CONTROL, VK_SHIFT}, VK_F5);
    EXPECT_EQ(fives, 1);
    pressKeys({VK_MENU}, VK_F5);
    EXPECT_EQ(fives, 1);
}

TEST_F(RealInputMenuTest, NoKeyRunsACommandWhileAnEditIsInProgress)
{
    startShortcuts();
    System::SingletonHolder<Undo::UndoService> undo;
    int runs = 0;
    shortcuts().registerCommand(
        L"再生", VK_F5, [&] { ++runs; }, nullptr, 0);

    // An open undo group counts as an edit in progress; a key pressed with no modifier does not
    // run its command until commitUndo closes the group.
    System::Singleton<Undo::UndoService>::get().openGroup();
    pressKeys({}, VK_F5);
    EXPECT_EQ(runs, 0);
    System::Singleton<Undo::UndoService>::get().commitUndo();
    pressKeys({}, VK_F5);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace WindowTest
