/*
 * Tests the modal table dialog and the row-class check of DialogItemListView. The modal box runner
 * seam shows the dialog directly over a test owner window. One driver step reads the list's
 * geometry and row count, then sends a column click to sort. The second test shows that a row of
 * the wrong class is only caught when the rows are read back.
 */
#include "dialog/ListViewDialog.h"

#include "dialog/DialogItemListView.h"

#include "dialog/DialogTestSupport.h"
#include "dialog/MessageBoxHook.h"
#include "support/DialogDriver.h"
#include "window/RealInput.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using Support::DialogDriver;

TEST(ListViewDialog, ATableOfItsOwnHeightShowsEveryRowAndSortsByAHeader)
{
    DialogTest::OwnerWindow owner;
    const System::SeamInstall<Dialog::ModalBoxRunner> boxRunner(
        Dialog::modalBoxRunner(), [&](const std::function<int(HWND)>& show) { return show(owner.window); });
    Dialog::ListViewDialog dialog(L"スクリプト情報");
    dialog.columns = {{L"スクリプト情報", 550}, {L"種別", 150}};
    dialog.size = 700;
    // The list takes this height, not one derived from the summed column widths; the client must
    // be at least `size` wide.
    dialog.listHeight = 240;
    for (const wchar_t* name : {L"ripple v10", L"shadow", L"ripple v2"}) {
        dialog.rows.push_back({name, L"フィルタ"});
    }
    RECT listRect{};
    RECT client{};
    int lines = 0;
    std::wstring firstAfterSort;
    DialogDriver driver({[&](HWND window) {
        const HWND list = ::FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        listRect = DialogDriver::getClientRect(window, list);
        ::GetClientRect(window, &client);
        lines = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        // The LVN_COLUMNCLICK for column 0 is sent to the dialog itself, as the list would send
        // it. "ripple v2" comes first, so digits compare as numbers: 2 before 10.
        NMLISTVIEW click{};
        click.hdr = {list, 0, static_cast<UINT>(LVN_COLUMNCLICK)};
        click.iItem = -1;
        click.iSubItem = 0;
        ::SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
        wchar_t text[64] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 64;
        ::SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        firstAfterSort = text;
        WindowTest::ScreenPicture(DialogTest::screenRect(window)).save(L"list-view-dialog.png");
        DialogDriver::command(window, Dialog::DialogTemplate::okId);
    }});
    EXPECT_TRUE(dialog.show());
    // show() leaves the rows vector empty.
    EXPECT_TRUE(dialog.rows.empty());
    EXPECT_EQ(lines, 3);
    // Its own height, not the width summed up; at least as wide as the columns.
    EXPECT_EQ(listRect.bottom - listRect.top, 240);
    EXPECT_GE(client.right, 700);
    EXPECT_EQ(firstAfterSort, L"ripple v2");
}

namespace {

struct NameRow : Dialog::DialogItemListViewBase::Item {
    const wchar_t* getText(int) override { return L"name"; }
};
struct OtherRow : Dialog::DialogItemListViewBase::Item {
    const wchar_t* getText(int) override { return L"other"; }
};

} // namespace

TEST(DialogItemListView, ARowOfAnotherClassIsRefused)
{
    Dialog::DialogItemListView<NameRow> list(100, false);
    // addRow accepts any Item. getItemList checks each row against NameRow and throws a
    // System::Exception naming the function.
    list.addRow(std::make_unique<NameRow>());
    list.addRow(std::make_unique<OtherRow>());
    try {
        list.getItemList();
        FAIL();
    } catch (const System::Exception& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("invalid item class."));
        EXPECT_THAT(error.what(), testing::HasSubstr("Dialog::DialogItemListView::getItemList"));
    }
}
