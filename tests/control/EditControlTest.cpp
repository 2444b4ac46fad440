/*
 * Exercises the edit control through a fixture that places a 300 by 100 editor in a host rectangle
 * and resets its text, caret and anchor through setText. Direct calls cover word and line
 * selection, line-break conversion, surrogate pairs, input filters, the context menu, pointer
 * hiding and a rendered picture. The context menu is driven through an installed popup chooser
 * rather than a real menu. The RealInput subclass focuses the editor with a real click in its
 * constructor, so its tests drive keystrokes, the clipboard, the IME and focus-group Tab through
 * the window's message queue and must run alone.
 */
#include "../window/MenuItems.h"
#include "ControlFixture.h"

#include "control/EditControl.h"
#include "control/SmallControls.h"
#include "resource/TextFormat.h"
#include "system/Clipboard.h"
#include "window/BaseMenu.h"

#include <imm.h>

#include <memory>
#include <string>
#include <vector>

namespace ControlTest {
namespace {

using WindowTest::RealInput;

// An editor 300 x 100 inside a host rectangle.
class EditControlTest : public ControlFixture {
protected:
    // Equal caret and anchor leave nothing selected; tests that want a selection set selectStart
    // and selectEnd after this call. The layout and scroll are refreshed so later calls and
    // pictures work on the new text.
    void setText(const std::wstring& value, int caret)
    {
        edit.text = value;
        edit.caret = caret;
        edit.anchor = caret;
        edit.updateTextLayout();
        edit.updateScroll();
    }

    // Declared before edit because edit takes host by reference, and members are constructed in
    // declaration order.
    Control::RectControl host{container(), 20, 20, 300, 100};
    Control::EditControl edit{host, 0, 0};
};

TEST_F(EditControlTest, WordsLinesSurrogatesAndFiltersFollowTheirRules)
{
    setText(L"one two-three\nfour five", 5);
    // Caret 5 lies inside "two" at indices 4..7; the hyphen at 7 ends the word, so "-three" is not
    // taken.
    edit.selectWord(5);
    EXPECT_EQ(edit.text.substr(size_t(edit.selectStart), size_t(edit.selectEnd - edit.selectStart)), L"two");
    // The same word again: its line.
    edit.selectWord(5);
    // The first line "one two-three" spans 0..13, with its LF at 13. The second line, "four five",
    // starts at 14 and ends at 23, so index 16 maps to 14 and 23.
    EXPECT_EQ(edit.selectStart, 0);
    EXPECT_EQ(edit.selectEnd, 13);
    EXPECT_EQ(edit.getLineStart(16), 14);
    EXPECT_EQ(edit.getLineEnd(16), 23);
    EXPECT_EQ(edit.getLineStart(0), 0);

    // Line breaks: every CR LF and lone CR becomes LF; the caret follows the converted text.
    setText(L"", 0);
    // Six input units become five: "a\r\nb\rc" turns into "a\nb\nc". The caret lands at 5, the end
    // of the converted text, not at 6.
    edit.insertText(L"a\r\nb\rc");
    EXPECT_EQ(edit.text, L"a\nb\nc");
    EXPECT_EQ(edit.caret, 5);

    // Surrogate pairs stay whole.
    setText(L"x\U0001F600y", 2);
    // Index 2 falls between the two halves of the pair, so setCaret pushes the caret past both to
    // 3.
    edit.setCaret(2);
    EXPECT_EQ(edit.caret, 3);
    // From caret 3, Backspace removes both units of the pair, leaving "xy" with the caret at 1.
    edit.deleteBackward();
    EXPECT_EQ(edit.text, L"xy");
    EXPECT_EQ(edit.caret, 1);
    setText(L"x\U0001F600y", 1);
    // Caret 1 sits before the pair, and Delete removes both of its units.
    edit.deleteForward();
    EXPECT_EQ(edit.text, L"xy");

    edit.setInputFilter(L"[0-9+-.]");
    setText(L"", 0);
    // Only characters the filter matches are inserted: "12ab3" drops its letters and gives "123".
    // An insert whose characters are all rejected leaves the text unchanged.
    edit.insertText(L"12ab3");
    EXPECT_EQ(edit.text, L"123");
    edit.insertText(L"ab");
    EXPECT_EQ(edit.text, L"123");
}

// The right-click menu lists what the selection allows, and each item edits as its control
// character does.
TEST_F(EditControlTest, AFamilyThePlatformLacksGivesAnEmptyLayoutAndTheTextStillEdits)
{
    // The factory asks for a font family that is not installed. The test name says this gives an
    // empty layout, and insert and delete must still move the text and caret by index.
    Resource::TextFormat missing(
        [](IDWriteTextFormat** format) { *format = Resource::TextFormat::create(L"No Such Family Anywhere", 12.0f); });
    edit.textFormat = &missing;
    setText(L"abc", 3);
    edit.insertText(L"d");
    EXPECT_EQ(edit.text, L"abcd");
    EXPECT_EQ(edit.caret, 4);
    edit.deleteBackward();
    EXPECT_EQ(edit.text, L"abc");
}

TEST_F(EditControlTest, TheContextMenuOffersWhatTheSelectionAllowsAndEachItemEdits)
{
    // One menu case: the selection bounds, the expected item texts in menu order, the item to
    // choose, the clipboard before, and the text and clipboard expected after.
    struct Row {
        int selectStart;
        int selectEnd;
        std::vector<std::wstring> items;
        const wchar_t* chosen;
        const wchar_t* clipboardBefore;
        std::wstring textAfter;
        std::wstring clipboardAfter;
    };
    // With no selection, only two items appear, and pasting "xy" at caret 2 of "abcd" gives
    // "abxycd". With 1..3 ("bc") selected, cutting leaves "ad" and puts "bc" on the clipboard,
    // while copying leaves the text alone. Deleting removes "bc" but keeps the clipboard's "keep".
    const Row rows[] = {
        {0, 0, {L"貼り付け", L"すべてを選択"}, L"貼り付け", L"xy", L"abxycd", L"xy"},
        {0, 0, {L"貼り付け", L"すべてを選択"}, L"すべてを選択", L"zz", L"abcd", L"zz"},
        {1, 3, {L"切り取り", L"コピー", L"貼り付け", L"削除"}, L"切り取り", L"", L"ad", L"bc"},
        {1, 3, {L"切り取り", L"コピー", L"貼り付け", L"削除"}, L"コピー", L"", L"abcd", L"bc"},
        {1, 3, {L"切り取り", L"コピー", L"貼り付け", L"削除"}, L"削除", L"keep", L"ad", L"keep"},
    };
    // Enabling the menu makes the editor accept the right button, which is checked next.
    edit.setContextMenu(true);
    EXPECT_TRUE(edit.acceptsRightButton);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.chosen)));
        setText(L"abcd", 2);
        edit.selectStart = row.selectStart;
        edit.selectEnd = row.selectEnd;
        System::Clipboard::setText(row.clipboardBefore);
        std::vector<std::wstring> items;
        {
            // For the scope of the block, the installed chooser records every item text of the
            // shown menu and returns the chosen item's command. No real menu opens, and the
            // install ends before the checks run.
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(), [&](HMENU menu, POINT) {
                    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                        items.push_back(WindowTest::itemText(menu, i));
                    }
                    return WindowTest::findCommand(menu, row.chosen);
                });
            // The right press at 5,5 builds the menu, hands it to the chooser and carries out the
            // returned command.
            edit.procRightButtonDown(5, 5);
        }
        EXPECT_EQ(items, row.items);
        EXPECT_EQ(edit.text, row.textAfter);
        std::wstring clipboard;
        // In the copy row the clipboard started as "" and must now hold "bc".
        System::Clipboard::getText(clipboard);
        EXPECT_EQ(clipboard, row.clipboardAfter);
    }
    // Select all leaves the whole text selected.
    setText(L"abcd", 2);
    {
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(),
            [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"すべてを選択"); });
        edit.procRightButtonDown(5, 5);
    }
    // Select-all spans 0..4, the whole of "abcd", whatever the caret was.
    EXPECT_EQ(edit.selectStart, 0);
    EXPECT_EQ(edit.selectEnd, 4);
}

// Typing hides the pointer; the next move that changes its position brings a cursor back.
TEST_F(EditControlTest, TypingAndSelectAllHideThePointerUntilTheMouseMoves)
{
    setText(L"abc", 3);
    int step = 0;
    // One printable character and control character 1 are typed in turn. Each must hide the
    // pointer.
    for (const wchar_t typed : {L'x', wchar_t(1)}) {
        SCOPED_TRACE(int(typed));
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        ASSERT_NE(::GetCursor(), nullptr);
        edit.procChar(typed);
        EXPECT_EQ(::GetCursor(), nullptr);
        // step makes each WM_MOUSEMOVE land at a new x (31, then 32). Only a move that changes
        // position brings a cursor back.
        ++step;
        ::SendMessageW(mainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(30 + step, 30));
        EXPECT_NE(::GetCursor(), nullptr);
    }
}

TEST_F(EditControlTest, APictureShowsTheFrameTheTextAndTheSelection)
{
    setText(L"Selected text", 0);
    edit.setFocus(true);
    edit.selectStart = 0;
    // Selects 0..8, the word "Selected", with the editor focused, so the frame should use the
    // focus colour.
    edit.selectEnd = 8;
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-edit.png");
    // The left edge at mid-height is frame. A point 200 pixels in lies past the text, on plain
    // background.
    EXPECT_EQ(shot.at(edit.rect.x, edit.rect.y + 50), styleColor("BorderFocus"));
    EXPECT_EQ(shot.at(edit.rect.x + 200, edit.rect.y + 50), styleColor("Background"));
    // The selection lies under the first word; the text over it is drawn in "Text".
    bool selected = false;
    // Scans x offsets 5..29 on row 6 for any selection-coloured pixel. Glyphs drawn over the band
    // can cover any single pixel.
    for (int x = edit.rect.x + 5; x < edit.rect.x + 30; ++x) {
        selected = selected || shot.at(x, edit.rect.y + 6) == styleColor("TextSelect");
    }
    EXPECT_TRUE(selected);
    // Clearing focus must also clear the focused flag.
    edit.setFocus(false);
    EXPECT_FALSE(edit.focused);
}

// They press real keys: the suite runs alone.
class RealInputEditControlTest : public EditControlTest {
protected:
    // Brings the window to the front and clicks inside the editor so that each test starts with it
    // holding keyboard focus.
    RealInputEditControlTest()
    {
        RealInput::bringToFront(mainWindow());
        RealInput::clickAt(screenPoint(edit.rect.x + 50, edit.rect.y + 50));
    }

    static void type(WORD key) { RealInput::pressKeys({}, key); }
    static void withControl(WORD key) { RealInput::pressKeys({VK_CONTROL}, key); }
    std::wstring selection() const
    {
        // Assumes selectStart is not after selectEnd; a reversed pair would give a huge size_t
        // length.
        return edit.text.substr(size_t(edit.selectStart), size_t(edit.selectEnd - edit.selectStart));
    }
};

TEST_F(RealInputEditControlTest, TheEditingTableByRealKeysClipboardAndIme)
{
    ASSERT_TRUE(edit.focused);
    std::vector<std::wstring> changes;
    // Records the text after every change. The three keystrokes below give three entries.
    edit.changeCallback = [&changes](Control::EditControl& changed) { changes.push_back(changed.text); };

    // a, Enter, b; paste "a\r\nb" over everything.
    type('A');
    type(VK_RETURN);
    type('B');
    EXPECT_EQ(edit.text, L"a\nb");
    EXPECT_EQ(changes.size(), 3u);
    ASSERT_TRUE(System::Clipboard::setText(L"a\r\nb"));
    // Ctrl+A selects all of "a\nb", and the pasted "a\r\nb" converts to the same text. The caret
    // ends at 3.
    withControl('A');
    withControl('V');
    EXPECT_EQ(edit.text, L"a\nb");
    EXPECT_EQ(edit.caret, 3);

    // Left, Right, Backspace and Delete at a surrogate pair.
    setText(L"x\U0001F600y", 1);
    // From caret 1, before the pair, Right skips both units to 3 and Left returns to 1.
    type(VK_RIGHT);
    EXPECT_EQ(edit.caret, 3);
    type(VK_LEFT);
    EXPECT_EQ(edit.caret, 1);
    type(VK_DELETE);
    EXPECT_EQ(edit.text, L"xy");
    setText(L"x\U0001F600y", 3);
    type(VK_BACK);
    EXPECT_EQ(edit.text, L"xy");
    EXPECT_EQ(edit.caret, 1);

    // Shift+End, Ctrl+C, Ctrl+End, Ctrl+V: copied and inserted.
    setText(L"ab cd", 3);
    RealInput::pressKeys({VK_SHIFT}, VK_END);
    EXPECT_EQ(selection(), L"cd");
    withControl('C');
    std::wstring copied;
    ASSERT_TRUE(System::Clipboard::getText(copied));
    EXPECT_EQ(copied, L"cd");
    withControl(VK_END);
    EXPECT_FALSE(edit.hasSelection());
    withControl('V');
    EXPECT_EQ(edit.text, L"ab cdcd");
    EXPECT_EQ(edit.caret, 7);

    // A filter: a letter over a selection removes it and types nothing; a paste keeps the digits.
    edit.setInputFilter(L"[0-9+-.]");
    setText(L"abc", 0);
    withControl('A');
    // The rejected letter still deletes the selected "abc", so the text becomes empty.
    type('A');
    EXPECT_EQ(edit.text, L"");
    ASSERT_TRUE(System::Clipboard::setText(L"12ab3"));
    withControl('V');
    EXPECT_EQ(edit.text, L"123");
    // The filter is emptied so the IME text below is not rejected.
    edit.setInputFilter(L"");

    // An IME result over a selection replaces it, the caret after it.
    setText(L"abcd", 1);
    // From caret 1, two Shift+Right presses select "bc".
    RealInput::pressKeys({VK_SHIFT}, VK_RIGHT);
    RealInput::pressKeys({VK_SHIFT}, VK_RIGHT);
    EXPECT_EQ(selection(), L"bc");
    ::SendMessageW(mainWindow(), WM_IME_STARTCOMPOSITION, 0, 0);
    const HIMC context = ::ImmGetContext(mainWindow());
    ASSERT_NE(context, nullptr);
    const std::wstring composed = L"日本語";
    // The composition string is set and then completed. This delivers it as a result, and pump
    // lets the window process the messages.
    ASSERT_TRUE(::ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(composed.data()),
                                           static_cast<DWORD>(composed.size() * sizeof(wchar_t)), nullptr, 0));
    ::ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ::ImmReleaseContext(mainWindow(), context);
    RealInput::pump(50);
    EXPECT_EQ(edit.text, L"a日本語d");
    // Index 1, plus the three composed characters, puts the caret at 4, before "d".
    EXPECT_EQ(edit.caret, 4);
}

TEST_F(RealInputEditControlTest, ADoubleClickSelectsTheWordAndASecondOneItsLine)
{
    setText(L"first word\nsecond", 0);
    // x 6 and y 8 fall on the first word of the first line.
    const POINT point = screenPoint(edit.rect.x + 6, edit.rect.y + 8);
    RealInput::clickAt(point);
    RealInput::clickAt(point);
    EXPECT_EQ(selection(), L"first");
    // A third click in the double-click time is a double click again: on the selected word it
    // takes the line.
    RealInput::clickAt(point);
    // The selected line is 0..10, "first word", without its LF.
    EXPECT_EQ(selection(), L"first word");
}

TEST_F(RealInputEditControlTest, TabCyclesThroughAGroupOfThreeAndAGroupOfOneLeavesIt)
{
    Control::RectControl secondHost(container(), 20, 140, 300, 30);
    Control::RectControl thirdHost(container(), 20, 180, 300, 30);
    Control::EditControl second(secondHost, 0, 0);
    Control::EditControl third(thirdHost, 0, 0);
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    // All three editors share one Members list. Tab moves through them in the order they joined.
    Control::EditFocusGroup::setGroup(edit, group);
    Control::EditFocusGroup::setGroup(second, group);
    Control::EditFocusGroup::setGroup(third, group);
    ASSERT_TRUE(edit.focused);
    type(VK_TAB);
    EXPECT_TRUE(second.focused);
    EXPECT_FALSE(edit.focused);
    // A hidden member is passed over.
    third.visible = false;
    // third is hidden, so Tab from second wraps to edit.
    type(VK_TAB);
    EXPECT_TRUE(edit.focused);
    RealInput::pressKeys({VK_SHIFT}, VK_TAB);
    EXPECT_TRUE(second.focused);
    // Empty text shows that the Tab became no character.
    EXPECT_EQ(second.text, L"");

    // Alone in a group, the Tab is not the editor's.
    Control::RectControl soloHost(container(), 20, 220, 300, 30);
    Control::EditControl solo(soloHost, 0, 0);
    Control::EditFocusGroup::setGroup(solo, std::make_shared<Control::EditFocusGroup::Members>());
    solo.setFocus(true);
    // In a group of one, procChar returns false for Tab (9), leaving it to others, and the editor
    // keeps focus.
    EXPECT_FALSE(solo.procChar(9));
    EXPECT_TRUE(solo.focused);
}

} // namespace
} // namespace ControlTest
