/*
 * Checks the grid dialog on the sample project's edit service. OK writes the width, the height and
 * the two comma lists to the scene's edit state and to the settings. A value out of range is
 * refused with a tooltip, and cancel leaves the saved project and the settings as they were. A
 * scripted hook records which refresh ran.
 */
#include "dialog/GridDialog.h"

#include "dialog/EditDialogFixture.h"
#include "support/EditHookScript.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputGridDialog : public DialogTest::EditDialogFixture {};

} // namespace

TEST_F(RealInputGridDialog, SetsTheSceneAndTheDefaultsAsParsedLists)
{
    std::set<std::string> refreshed;
    // Each refresh call is recorded, so the final check shows that only the time window was
    // refreshed.
    Support::scriptHooks(edit()).refreshTimeWindow = [&](const auto&) { refreshed.insert("time"); };
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"grid.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"グリッド(XY軸)の設定");
            EXPECT_EQ(captions(dialog), (std::vector<std::wstring>{L"横幅", L"縦幅", L"任意X軸", L"任意Y軸"}));
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 4u);
            EXPECT_EQ(DialogTest::windowText(edits[0]), L"200");
            EXPECT_EQ(DialogTest::windowText(edits[2]), L"16,-16");
            DialogTest::replaceText(edits[0], L"64");
            // 7 is below the 8 to 10000 range, so OK is refused and the dialog stays open for the
            // second step.
            DialogTest::replaceText(edits[1], L"7");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (8 - 10000)");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[1], L"48");
            // Only 10 and -20 reach the scene, so the space is accepted and parsing stops at abc,
            // losing the 30 after it.
            DialogTest::replaceText(edits[2], L"10, -20,abc,30");
            DialogTest::replaceText(edits[3], L"");
            clickOk(dialog);
        },
    });
    Dialog::GridDialog dialog(L"グリッド(XY軸)の設定", edit());
    ASSERT_TRUE(dialog.show());
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(scene().editState.gridWidth, 64);
    EXPECT_EQ(scene().editState.gridHeight, 48);
    EXPECT_EQ(scene().editState.gridX, (std::vector<int>{10, -20}));
    EXPECT_TRUE(scene().editState.gridY.empty());
    // The stored text is rebuilt from the parsed list, so the space and the dropped entries are
    // gone.
    EXPECT_EQ(settings().gridX, L"10,-20");
    EXPECT_EQ(settings().gridY, L"");
    EXPECT_EQ(settings().gridWidth, 64);
    EXPECT_EQ(settings().gridHeight, 48);
    EXPECT_EQ(refreshed, (std::set<std::string>{"time"}));
}

TEST_F(RealInputGridDialog, CancelChangesNothing)
{
    // A snapshot of the saved project, compared after cancel to show nothing changed.
    const std::string before = saved();
    DialogDriver driver({
        [&](HWND dialog) {
            for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
                DialogTest::replaceText(edit, L"100");
            }
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    Dialog::GridDialog dialog(L"グリッド(XY軸)の設定", edit());
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(settings().gridX, L"16,-16");
    EXPECT_EQ(settings().gridWidth, 200);
}
