/*
 * Drives two preview dialogs with real keyboard and mouse input through the edit dialog fixture.
 * The grid dialog writes its step and range to both the scene's edit state and the settings and
 * refreshes the time window; the level meter dialog writes its two thresholds into the ints it was
 * given, only on OK.
 */
#include "dialog/PreviewDialogs.h"

#include "dialog/EditDialogFixture.h"
#include "support/EditHookScript.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputPreviewDialogs : public DialogTest::EditDialogFixture {};

} // namespace

TEST_F(RealInputPreviewDialogs, TheCameraGridSetsTheSceneAndTheDefaults)
{
    std::set<std::string> refreshed;
    // Records which refresh hooks the grid dialog calls; only the time window refresh is expected.
    Support::scriptHooks(edit()).refreshTimeWindow = [&](const auto&) { refreshed.insert("time"); };
    DialogDriver driver({
        [&](HWND dialog) {
            EXPECT_EQ(DialogTest::windowText(dialog), L"グリッド(カメラ制御)の設定");
            EXPECT_EQ(captions(dialog), (std::vector<std::wstring>{L"表示間隔", L"表示範囲"}));
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 2u);
            // Below the range's minimum of 10: refused with a tip, the dialog stays.
            DialogTest::replaceText(edits[0], L"50.5");
            DialogTest::replaceText(edits[1], L"5");
            // The refused OK leaves the dialog open with both typed values, so the next step only
            // corrects the range.
            clickOk(dialog);
        },
        [&](HWND dialog) {
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[1], L"2500");
            clickOk(dialog);
        },
    });
    Dialog::GridCameraDialog dialog(edit());
    ASSERT_TRUE(dialog.show());
    // Two steps prove the first OK was refused.
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_FLOAT_EQ(scene().editState.gridStep, 50.5f);
    EXPECT_FLOAT_EQ(scene().editState.gridRange, 2500.0f);
    EXPECT_FLOAT_EQ(settings().gridStep, 50.5f);
    EXPECT_FLOAT_EQ(settings().gridRange, 2500.0f);
    EXPECT_EQ(refreshed, (std::set<std::string>{"time"}));
}

TEST_F(RealInputPreviewDialogs, LevelThresholdsStayWithinSixtyDecibelsAndCancelKeepsThem)
{
    int red = -3;
    int yellow = -20;
    DialogDriver driver({
        [&](HWND dialog) {
            EXPECT_EQ(DialogTest::windowText(dialog), L"音量レベルメーターの設定");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 2u);
            EXPECT_EQ(DialogTest::windowText(edits[0]), L"-3");
            DialogTest::replaceText(edits[0], L"6");
            // 6 is refused, so the second step runs on the same dialog.
            clickOk(dialog);
        },
        [&](HWND dialog) {
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[0], L"-6");
            DialogTest::replaceText(edits[1], L"-30");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
                DialogTest::replaceText(edit, L"-1");
            }
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    // The dialog edits red and yellow through references; the second show types -1 in both and
    // cancels with Escape, so the values from the first show remain.
    EXPECT_TRUE(Dialog::LevelMeterDialog(red, yellow).show());
    EXPECT_EQ(red, -6);
    EXPECT_EQ(yellow, -30);
    EXPECT_FALSE(Dialog::LevelMeterDialog(red, yellow).show());
    EXPECT_EQ(red, -6);
    EXPECT_EQ(yellow, -30);
    EXPECT_EQ(driver.getStepCount(), 3u);
}
