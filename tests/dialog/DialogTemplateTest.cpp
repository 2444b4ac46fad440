/*
 * Tests the layout and submission rules of DialogTemplate. It builds a modal dialog from added
 * items (integer, number and text fields, margins, extra buttons), and create returns whether the
 * user confirmed it. Each test queues DialogDriver steps that run while the dialog is open. The
 * steps measure child windows against sizes derived from DialogTest::rowHeight and caption text
 * widths, type into the edits, and press OK or Cancel. The items' value fields are then read after
 * create returns. Seams replace the menu open point to test placement, and a ToolTipRecorder
 * captures validation messages.
 */
#include "dialog/DialogTemplate.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "dialog/DialogTestSupport.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using Support::DialogDriver;

namespace {

SIZE clientSize(HWND dialog)
{
    RECT client{};
    ::GetClientRect(dialog, &client);
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    return SIZE{client.right, client.bottom};
}

RECT windowRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

} // namespace

TEST(DialogTemplate, TwoItemsLayOutInAColumnWithOkCentredOverTheOwner)
{
    DialogTest::OwnerWindow owner;
    Dialog::DialogTemplate dialog(L"Test two items");
    Dialog::DialogItemInteger* const number = dialog.addItemInteger(L"幅", 640, 1, 4096);
    Dialog::DialogItemText* const text = dialog.addItemText(L"長い項目名", L"first");
    const int row = DialogTest::rowHeight();
    // The caption column is the widest caption plus 8.
    const int captionColumn = DialogTest::textSize(L"長い項目名").cx + 8;

    DialogDriver driver({
        [&](HWND window) {
            const SIZE client = clientSize(window);
            // Width: 300 for the edits, plus the caption column, plus a margin of 12 on each side.
            EXPECT_EQ(client.cx, 300 + captionColumn + 24);
            // Height: 12 on top, then two rows of row + 6 each, then 6 more before the OK row,
            // which is one row high, then 12 below.
            EXPECT_EQ(client.cy, 18 + 2 * (row + 6) + 12 + row);

            const std::vector<HWND> edits = DialogDriver::findChildren(window, L"Edit");
            ASSERT_EQ(edits.size(), 2u);
            const RECT first = DialogDriver::getClientRect(window, edits[0]);
            const RECT second = DialogDriver::getClientRect(window, edits[1]);
            EXPECT_EQ(first.left, captionColumn + 12);
            EXPECT_EQ(first.top, 12);
            EXPECT_EQ(first.right - first.left, client.cx - captionColumn - 24);
            EXPECT_EQ(second.top, 12 + row + 6);
            EXPECT_EQ(second.bottom - second.top, row);

            const HWND ok = DialogDriver::findChild(window, Dialog::DialogTemplate::okId);
            ASSERT_NE(ok, nullptr);
            const RECT okRect = DialogDriver::getClientRect(window, ok);
            // The OK button's left edge lies 4 * row + 12 in from the right edge.
            EXPECT_EQ(okRect.left, client.cx - 4 * row - 12);
            EXPECT_EQ(okRect.top, 18 + 2 * (row + 6));

            const RECT outer = windowRect(window);
            const RECT ownerRect = windowRect(owner.window);
            // Centred over the owner using integer division of the summed edges.
            EXPECT_EQ(outer.left, (ownerRect.left + ownerRect.right - (outer.right - outer.left)) / 2);
            EXPECT_EQ(outer.top, (ownerRect.top + ownerRect.bottom - (outer.bottom - outer.top)) / 2);

            // With an OK button, Enter submits only when the user enabled it (here: not), so
            // the next step still finds the dialog.
            DialogDriver::command(window, IDOK);
            DialogTest::setText(edits[0], L"800");
            // These values are typed while the dialog stays open, and the next step confirms them
            // with okId.
            DialogTest::setText(edits[1], L"second");
        },
        [](HWND window) { DialogDriver::command(window, Dialog::DialogTemplate::okId); },
    });
    EXPECT_TRUE(dialog.create(0, owner.window));
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(number->value, 800);
    EXPECT_EQ(text->value, L"second");
}

TEST(DialogTemplate, OneItemOpensAtTheMenuPointAndEnterConfirms)
{
    DialogTest::OwnerWindow owner;
    bool confirmed = false;
    {
        const System::SeamInstall<Dialog::MenuOpenPoint> menuOpenPoint(Dialog::menuOpenPoint(), [] {
            // The seam returns a fixed point in place of the real menu position.
            return std::optional<POINT>(POINT{150, 120});
        });
        Dialog::DialogTemplate dialog(L"Test one item");
        dialog.addItemTextName(L"clip", true);
        DialogDriver driver({
            [](HWND window) {
                // A single name item gets no OK button, and IDOK, which Enter sends, confirms it.
                EXPECT_EQ(DialogDriver::findChild(window, Dialog::DialogTemplate::okId), nullptr);
                const RECT outer = windowRect(window);
                EXPECT_EQ(outer.left, 150);
                EXPECT_EQ(outer.top, 120);
                // Without an OK row the height is only the margins and one item row.
                EXPECT_EQ(clientSize(window).cy, 18 + DialogTest::rowHeight() + 6);
                DialogDriver::command(window, IDOK);
            },
        });
        // The block ends here so that this seam is removed before the next one is installed.
        confirmed = dialog.create(0, owner.window);
    }
    EXPECT_TRUE(confirmed);

    // Near the owner's right and bottom edges the dialog is pulled back inside.
    const System::SeamInstall<Dialog::MenuOpenPoint> menuOpenPoint(Dialog::menuOpenPoint(), [] {
        // At this point the dialog would reach past the owner's right and bottom edges.
        return std::optional<POINT>(POINT{990, 770});
    });
    Dialog::DialogTemplate late(L"Test edge");
    late.addItemText(nullptr, L"");
    DialogDriver edgeDriver({
        [&](HWND window) {
            const RECT outer = windowRect(window);
            const RECT ownerRect = windowRect(owner.window);
            EXPECT_EQ(outer.right, ownerRect.right);
            EXPECT_EQ(outer.bottom, ownerRect.bottom);
            DialogDriver::command(window, IDCANCEL);
        },
    });
    // Cancel makes create return false.
    EXPECT_FALSE(late.create(600, owner.window));
}

TEST(DialogTemplate, InvalidInputShowsATooltipAndKeepsTheDialogOpen)
{
    DialogTest::OwnerWindow owner;
    DialogTest::ToolTipRecorder tooltips;
    Dialog::DialogTemplate dialog(L"Test validation");
    Dialog::DialogItemInteger* const count = dialog.addItemInteger(L"数", 5, 1, 100);
    auto* const name = dialog.addItem(std::make_unique<Dialog::DialogItemText>(L"名前", L"", /*required=*/true));
    Dialog::DialogItemNumber* const rate = dialog.addItemNumber(L"レート", 30.0, 0.001, 1000.0);

    DialogDriver driver({
        [&](HWND window) {
            const std::vector<HWND> edits = DialogDriver::findChildren(window, L"Edit");
            ASSERT_EQ(edits.size(), 3u);
            DialogTest::setText(edits[0], L"150");
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
            // The first failing item stops the submission: one tooltip, under that item.
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (1 - 100)");
            EXPECT_EQ(tooltips.tips[0].duration, 3000);
            const RECT editRect = windowRect(edits[0]);
            EXPECT_EQ(tooltips.tips[0].point.x, editRect.left);
            // The tooltip is anchored at the edit's bottom-left corner, one pixel below it.
            EXPECT_EQ(tooltips.tips[0].point.y, editRect.bottom + 1);

            // "12abc" passes the integer check and ends up as 12, so the next failure is the empty
            // required name.
            DialogTest::setText(edits[0], L"12abc");
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
            ASSERT_EQ(tooltips.tips.size(), 2u);
            EXPECT_EQ(tooltips.tips[1].text, L"必須項目です");

            DialogTest::setText(edits[1], L"clip");
            // 1e4 is 10000, above the rate's maximum of 1000.
            DialogTest::setText(edits[2], L"1e4");
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
            ASSERT_EQ(tooltips.tips.size(), 3u);
            EXPECT_EQ(tooltips.tips[2].text, L"値が不正です (0.001 - 1000)");

            // The surrounding spaces are accepted, as the final value of 29.97 shows.
            DialogTest::setText(edits[2], L" 29.97 ");
        },
        [](HWND window) { DialogDriver::command(window, Dialog::DialogTemplate::okId); },
    });
    EXPECT_TRUE(dialog.create(0, owner.window));
    EXPECT_EQ(count->value, 12);
    EXPECT_EQ(name->value, L"clip");
    // Exact equality holds because the value is parsed from the same decimal literal.
    EXPECT_EQ(rate->value, 29.97);
}

TEST(DialogTemplate, ExtraButtonsRunTheirActionsAndErrorsLeaveThroughCreate)
{
    DialogTest::OwnerWindow owner;
    Dialog::DialogTemplate dialog(L"Test buttons");
    int clicks = 0;
    dialog.addItemText(L"ファイル", L"");
    dialog.addExtraButton(L"参照", [&] { ++clicks; });
    dialog.addExtraButton(L"壊す", [] { throw std::runtime_error("action failed"); });
    DialogDriver driver({
        [](HWND window) {
            ASSERT_NE(DialogDriver::findChild(window, Dialog::DialogTemplate::extraButtonFirstId), nullptr);
            // Clicking the first extra button twice runs its action twice and leaves the dialog
            // open for the next step.
            DialogDriver::command(window, Dialog::DialogTemplate::extraButtonFirstId);
            DialogDriver::command(window, Dialog::DialogTemplate::extraButtonFirstId);
        },
        [](HWND window) { DialogDriver::command(window, Dialog::DialogTemplate::extraButtonFirstId + 1); },
    });
    // The second extra button's exception leaves through create, and afterwards no dialog remains.
    try {
        dialog.create(0, owner.window);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "action failed");
    }
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(DialogDriver::findDialog(), nullptr);
}

TEST(DialogTemplate, TitlesKeepAtMost63Characters)
{
    const std::wstring title(70, L'T');
    Dialog::DialogTemplate dialog(title.c_str());
    // Only a margin item is added and there is no owner; just the title is checked.
    dialog.addItemMargin(10);
    std::wstring shown;
    DialogDriver driver({
        [&](HWND window) {
            wchar_t buffer[128] = {};
            ::GetWindowTextW(window, buffer, 128);
            shown = buffer;
            DialogDriver::command(window, IDCANCEL);
        },
    });
    EXPECT_FALSE(dialog.create(0, nullptr));
    // The 70-character title is cut to 63 characters.
    EXPECT_EQ(shown, std::wstring(63, L'T'));
}
