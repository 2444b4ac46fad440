#include "dialog/DialogItemListView.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogTemplate.h"
#include "dialog/DialogTestSupport.h"
#include "dialog/ListViewInput.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using DialogTest::DialogInput;
using DialogTest::ListGeometry;
using WindowTest::RealInput;
using WindowTest::ScreenPicture;

namespace {

class TestRow : public Dialog::DialogItemListViewBase::Item {
public:
    TestRow(std::wstring name, int value, bool checked)
        : name(std::move(name)), value(value), valueText(std::to_wstring(value)), checked(checked)
    {
    }

    const wchar_t* getText(int column) override { return column == 0 ? name.c_str() : valueText.c_str(); }
    void beginEdit(int column, Dialog::DialogItem* editor) override
    {
        static_cast<Dialog::DialogItemInteger*>(editor)->value = value;
    }
    void endEdit(int column, Dialog::DialogItem* editor) override
    {
        value = static_cast<Dialog::DialogItemInteger*>(editor)->value;
        valueText = std::to_wstring(value);
    }
    void setCheck(bool check) override { checked = check; }
    bool getCheck() override { return checked; }

    std::wstring name;
    int value;
    std::wstring valueText;
    bool checked;
};

using TestList = Dialog::DialogItemListView<TestRow>;

// A main window (the owner of the context menu) and a dialog with one reorderable, ticked list:
// a name column and a value column edited as an integer of 1 to 100.
class RealInputListView : public WindowTest::WindowFixture {
protected:
    RealInputListView()
    {
        resizeClient(900, 700);
        ::ShowWindow(mainWindow(), SW_SHOW);
        list = dialog.addItem(std::make_unique<TestList>(300, true));
        list->checkBoxes = true;
        list->addColumn(L"名前", 200);
        list->addColumn(L"値", 120, std::make_unique<Dialog::DialogItemInteger>(nullptr, 0, 1, 100));
        const std::pair<const wchar_t*, bool> names[] = {
            {L"x10", true}, {L"x2", false}, {L"X1", true}, {L"ｘ3", false}, {L"x20", false}};
        int value = 10;
        for (const auto& [name, checked] : names) {
            list->addRow(std::make_unique<TestRow>(name, value++, checked));
        }
    }

    // The names in line order, asked of the UI thread.
    std::vector<std::wstring> lineNames(HWND window) const
    {
        std::vector<std::wstring> names;
        const int count = static_cast<int>(::SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
        for (int line = 0; line < count; ++line) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = line;
            ::SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            names.push_back(reinterpret_cast<TestRow*>(item.lParam)->name);
        }
        return names;
    }

    // The names in line order once they differ from `before`: calls sent to the UI thread
    // overtake the input still queued, so a read right after a click may come before it. After
    // about ten seconds without a change, the names as they are.
    std::vector<std::wstring> namesOnceChanged(HWND window, const std::vector<std::wstring>& before) const
    {
        std::vector<std::wstring> names = lineNames(window);
        for (int wait = 0; wait < 500 && names == before; ++wait) {
            ::Sleep(20);
            names = lineNames(window);
        }
        return names;
    }

    static std::vector<std::wstring> namesOf(const std::vector<TestRow*>& rows)
    {
        std::vector<std::wstring> names;
        for (const TestRow* row : rows) {
            names.push_back(row->name);
        }
        return names;
    }

    static HWND findEditor(HWND list) { return ::FindWindowExW(list, nullptr, L"Edit", nullptr); }

    Dialog::DialogTemplate dialog{L"Test list"};
    TestList* list = nullptr;
};

using Names = std::vector<std::wstring>;

TEST_F(RealInputListView, HeaderClicksSortUpThenDownAndARowDragsToTheEnd)
{
    Names ascending;
    Names descending;
    Names dragged;
    std::unique_ptr<ScreenPicture> picture;
    {
        DialogInput input([&](HWND window) {
            const ListGeometry geometry{ListGeometry::find(window)};
            const Names added = lineNames(geometry.list);
            RealInput::clickAt(geometry.headerCentre(0));
            ascending = namesOnceChanged(geometry.list, added);
            // Beside the first: a double click does not sort.
            RealInput::clickAt(RealInput::beside(geometry.headerCentre(0)));
            descending = namesOnceChanged(geometry.list, ascending);
            RECT frame{};
            ::GetWindowRect(window, &frame);
            picture = std::make_unique<ScreenPicture>(frame);

            // The first line (x20 now) pressed on its name and dragged down to the last line.
            RealInput::moveTo(geometry.cellCentre(0, 0));
            RealInput::button(MOUSEEVENTF_LEFTDOWN);
            for (int line = 1; line <= 4; ++line) {
                RealInput::moveTo(geometry.cellCentre(line, 0));
            }
            RealInput::button(MOUSEEVENTF_LEFTUP);
            dragged = namesOnceChanged(geometry.list, descending);
            RealInput::clickAt(
                WindowTest::centreOf(DialogTest::screenRect(::GetDlgItem(window, Dialog::DialogTemplate::okId))));
        });
        EXPECT_TRUE(dialog.create(0, nullptr));
    }
    // Case, width and kana type are ignored; digits compare as numbers.
    EXPECT_EQ(ascending, (Names{L"X1", L"x2", L"ｘ3", L"x10", L"x20"}));
    EXPECT_EQ(descending, (Names{L"x20", L"x10", L"ｘ3", L"x2", L"X1"}));
    EXPECT_EQ(dragged, (Names{L"x10", L"ｘ3", L"x2", L"X1", L"x20"}));
    // The view order after the dialog closed is the final line order; the model order stays.
    EXPECT_EQ(namesOf(list->getItemViewList()), dragged);
    EXPECT_EQ(namesOf(list->getItemList()), (Names{L"x10", L"x2", L"X1", L"ｘ3", L"x20"}));
    ASSERT_TRUE(picture);
    picture->save(L"listview-sorted-descending.png");
}

TEST_F(RealInputListView, OnlyAClickOnTheBoxTogglesACheck)
{
    int afterClick = -1;
    int afterStateChange = -1;
    {
        DialogInput input([&](HWND window) {
            const ListGeometry geometry{ListGeometry::find(window)};
            // Read once it changes (or after about ten seconds): the click may still be queued.
            const int before = geometry.checkState(1);
            RealInput::clickAt(geometry.checkBox(1));
            afterClick = geometry.checkState(1);
            for (int wait = 0; wait < 500 && afterClick == before; ++wait) {
                ::Sleep(20);
                afterClick = geometry.checkState(1);
            }
            RealInput::clickAt(geometry.checkBox(0));
            // What the list view's own Space handling does: the row's mark comes back.
            LVITEMW state{};
            state.stateMask = LVIS_STATEIMAGEMASK;
            state.state = INDEXTOSTATEIMAGEMASK(1);
            ::SendMessageW(geometry.list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
            afterStateChange = geometry.checkState(2);
            // The focus is on OK (the list view never keeps it): Space presses OK and leaves
            // the marks as they are.
            RealInput::moveTo(geometry.cellCentre(3, 0));
            RealInput::pressKeys({}, VK_SPACE);
        });
        EXPECT_TRUE(dialog.create(0, nullptr));
    }
    EXPECT_EQ(afterClick, 2);
    EXPECT_EQ(afterStateChange, 2);
    const std::vector<TestRow*> rows = list->getItemList();
    EXPECT_FALSE(rows[0]->checked);
    EXPECT_TRUE(rows[1]->checked);
    EXPECT_TRUE(rows[2]->checked);
    EXPECT_FALSE(rows[3]->checked);
}

TEST_F(RealInputListView, AnInvalidCellKeepsItsEditorAndBlocksOkAndScrollOrRightClickEndAnEdit)
{
    DialogTest::ToolTipRecorder tooltips;
    bool editorShown = false;
    bool keptAfterClick = false;
    bool keptAfterOk = false;
    bool endedByWheel = true;
    bool shownAgain = false;
    bool endedByRightClick = true;
    std::unique_ptr<ScreenPicture> picture;
    {
        DialogInput input([&](HWND window) {
            const ListGeometry geometry{ListGeometry::find(window)};
            const HWND editor = findEditor(geometry.list);
            RealInput::clickAt(geometry.cellCentre(0, 1));
            for (int wait = 0; wait < 500 && !::IsWindowVisible(editor); ++wait) {
                ::Sleep(20);
            }
            editorShown = ::IsWindowVisible(editor);
            ::SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"500"));
            RealInput::clickAt(geometry.cellCentre(2, 1));
            keptAfterClick = ::IsWindowVisible(editor);
            RealInput::clickAt(
                WindowTest::centreOf(DialogTest::screenRect(::GetDlgItem(window, Dialog::DialogTemplate::okId))));
            keptAfterOk = ::IsWindowVisible(window) && ::IsWindowVisible(editor);
            RECT frame{};
            ::GetWindowRect(window, &frame);
            picture = std::make_unique<ScreenPicture>(frame);

            // Back into the editor, which still covers the first line's cell.
            RealInput::clickAt(geometry.cellCentre(0, 1));
            ::SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"42"));
            RealInput::moveTo(geometry.cellCentre(3, 0));
            RealInput::wheel(-WHEEL_DELTA);
            endedByWheel = !::IsWindowVisible(editor);

            RealInput::clickAt(geometry.cellCentre(1, 1));
            shownAgain = ::IsWindowVisible(editor);
            ::SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"7"));
            RealInput::clickAt(geometry.cellCentre(3, 0), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            endedByRightClick = !::IsWindowVisible(editor);
            RealInput::pressKeys({}, VK_ESCAPE);
        });
        EXPECT_FALSE(dialog.create(0, nullptr));
    }
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(keptAfterClick);
    EXPECT_TRUE(keptAfterOk);
    ASSERT_GE(tooltips.tips.size(), 2u);
    EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (1 - 100)");
    EXPECT_TRUE(endedByWheel);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(endedByRightClick);
    const std::vector<TestRow*> rows = list->getItemList();
    EXPECT_EQ(rows[0]->value, 42);
    EXPECT_EQ(rows[0]->valueText, L"42");
    EXPECT_EQ(rows[1]->value, 7);
    EXPECT_EQ(rows[2]->value, 12);
    ASSERT_TRUE(picture);
    picture->save(L"listview-invalid-cell.png");
}

TEST_F(RealInputListView, TheContextMenuActsOnTheRowUnderThePointer)
{
    std::vector<std::wstring> contextNames;
    list->contextCallback = [&] { contextNames.push_back(list->contextRow ? list->contextRow->getText(0) : L"-"); };
    list->contextMenu.insertItem(L"先頭に移動", [&] {
        if (list->contextRow) {
            list->moveItem(list->getItemLine(list->contextRow), 0);
        }
    });
    Names afterRow;
    Names afterEmpty;
    bool menuShown = false;
    {
        DialogInput input([&](HWND window) {
            const ListGeometry geometry{ListGeometry::find(window)};
            // A single move onto the item may be undone by the move Wine makes to the X pointer
            // when the popup appears; the next right click would then land there too. The item
            // is clicked once it lights up, and the list read once the menu and its command are
            // done (calls sent to the UI thread wait while the command runs).
            const auto chooseFirst = [&] {
                const HMENU menu = list->contextMenu.getHandle();
                const HWND popup = WindowTest::MenuPopups::waitForMenu(menu);
                menuShown = popup != nullptr && WindowTest::clickShownItem(menu, 0);
                for (int wait = 0; wait < 500 && !WindowTest::MenuPopups::openPopups().empty(); ++wait) {
                    ::Sleep(20);
                }
            };
            RealInput::clickAt(geometry.cellCentre(3, 1), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            chooseFirst();
            afterRow = lineNames(geometry.list);
            // Below the last line: no row.
            POINT below = geometry.cellCentre(4, 0);
            below.y += 60;
            RealInput::clickAt(below, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            chooseFirst();
            afterEmpty = lineNames(geometry.list);
            RealInput::pressKeys({}, VK_ESCAPE);
        });
        EXPECT_FALSE(dialog.create(0, nullptr));
    }
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(contextNames, (Names{L"ｘ3", L"-"}));
    EXPECT_EQ(afterRow, (Names{L"ｘ3", L"x10", L"x2", L"X1", L"x20"}));
    EXPECT_EQ(afterEmpty, afterRow);
}

} // namespace
