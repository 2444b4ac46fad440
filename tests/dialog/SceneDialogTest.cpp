/*
 * Drives the project and scene dialogs that the edit's project and scene commands open, with real
 * input through the edit dialog fixture. Each DialogDriver step fills the edits by position and
 * confirms with OK, Enter or Escape. A refused value shows a tooltip and keeps the dialog open for
 * the next step to answer. The assertions then read the scene, the project and the settings. A
 * frame rate is typed as a decimal and stored as a rate and scale pair.
 */
#include "dialog/EditDialogFixture.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputSceneDialog : public DialogTest::EditDialogFixture {};

} // namespace

TEST_F(RealInputSceneDialog, NewProjectAsksThreeRowsAndRefusesAResolutionOutOfRange)
{
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"scene-new-project.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"プロジェクトを新規作成");
            EXPECT_EQ(captions(dialog),
                      (std::vector<std::wstring>{L"解像度", L"フレームレート", L"サンプリングレート"}));
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            // The resolution row has two edits, so the four are width, height, frame rate and
            // sampling rate.
            ASSERT_EQ(edits.size(), 4u);
            EXPECT_EQ(DialogTest::windowText(edits[0]), L"1920");
            EXPECT_EQ(DialogTest::windowText(edits[2]), L"30");
            // One above the 16384 maximum that the tip names.
            DialogTest::replaceText(edits[0], L"16385");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (32 - 16384)");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[0], L"1280");
            DialogTest::replaceText(edits[1], L"720");
            // 29.97 is stored as the pair 30000 / 1001.
            DialogTest::replaceText(edits[2], L"29.97");
            DialogTest::replaceText(edits[3], L"48000");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(edit().getProjectCommands().createProject());
    EXPECT_EQ(driver.getStepCount(), 2u);
    const Edit::Scene& root = scene();
    EXPECT_EQ(root.getId(), 0);
    EXPECT_EQ(root.videoWidth, 1280);
    EXPECT_EQ(root.videoHeight, 720);
    EXPECT_EQ(root.videoRate, 30000);
    EXPECT_EQ(root.videoScale, 1001);
    EXPECT_EQ(root.audioRate, 48000);
    // The next new project starts from these.
    EXPECT_EQ(settings().projectWidth, 1280);
    EXPECT_EQ(settings().projectVideoScale, 1001);
}

TEST_F(RealInputSceneDialog, SceneCommandsTakeTheNameAndARateConfirmedAsShownKeepsItsPair)
{
    struct Case {
        const char* what;
        int rate;
        int scale;
        std::wstring typedRate; // empty: left as shown
        int storedRate;
        int storedScale;
    };
    // The first two cases keep the stored pair when its shown text is confirmed unchanged. Typed
    // 59.94 becomes 60000 / 1001, and 12.5 is scaled by ten to the integers 125 / 10.
    const Case cases[] = {
        {"a listed rate shown as its decimal", 30000, 1001, L"", 30000, 1001},
        {"an unlisted rate shown rounded", 30000, 1003, L"", 30000, 1003},
        {"a typed listed decimal", 30, 1, L"59.94", 60000, 1001},
        {"a typed decimal reduced by tens", 30, 1, L"12.5", 125, 10},
    };
    for (const Case& c : cases) {
        // Each case sets scene 0's pair before opening its dialog.
        scene().videoRate = c.rate;
        scene().videoScale = c.scale;
        DialogDriver driver({
            [&](HWND dialog) {
                EXPECT_EQ(DialogTest::windowText(dialog), L"シーンの設定");
                EXPECT_EQ(captions(dialog),
                          (std::vector<std::wstring>{L"名前", L"解像度", L"フレームレート", L"サンプリングレート"}));
                const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
                // Name, width, height, frame rate and sampling rate, so edits[3] is the frame
                // rate.
                ASSERT_EQ(edits.size(), 5u);
                DialogTest::replaceText(edits[0], L"Intro");
                if (!c.typedRate.empty()) {
                    DialogTest::replaceText(edits[3], c.typedRate);
                }
                clickOk(dialog);
            },
        });
        // Opens the setting dialog for scene 0, which runs the step.
        edit().getSceneCommands().settingScene(0);
        EXPECT_EQ(driver.getStepCount(), 1u) << c.what;
        EXPECT_EQ(scene().name, L"Intro") << c.what;
        EXPECT_EQ(scene().videoRate, c.storedRate) << c.what;
        EXPECT_EQ(scene().videoScale, c.storedScale) << c.what;
    }
}

TEST_F(RealInputSceneDialog, CreatingASceneAsksItsNameAndRenamingRequiresOne)
{
    DialogDriver create({
        [&](HWND dialog) {
            saveShot(dialog, L"scene-create.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"シーンを作成");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 5u);
            DialogTest::replaceText(edits[0], L"Outro");
            // edits[4] is the sampling rate.
            DialogTest::replaceText(edits[4], L"96000");
            clickOk(dialog);
        },
    });
    edit().getSceneCommands().createNewScene();
    // scene() now returns the created scene, id 1.
    ASSERT_EQ(scene().getId(), 1);
    EXPECT_EQ(scene().name, L"Outro");
    EXPECT_EQ(scene().audioRate, 96000);

    // One field and no OK button: the dialog sits at the pointer and Enter confirms.
    DialogDriver rename({
        [&](HWND dialog) {
            saveShot(dialog, L"scene-rename.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"シーン名を変更");
            EXPECT_EQ(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId), nullptr);
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            ASSERT_EQ(edits.size(), 1u);
            EXPECT_EQ(DialogTest::windowText(edits[0]), L"Outro");
            // An empty name refused on Enter shows the required-field tip; the focus stays in the
            // edit, so the next step types without clicking.
            DialogTest::replaceText(edits[0], L"");
            DialogTest::pressKey(VK_RETURN);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"必須項目です");
            DialogTest::typeText(L"Ending");
            DialogTest::pressKey(VK_RETURN);
        },
    });
    edit().getSceneCommands().renameScene(1);
    EXPECT_EQ(rename.getStepCount(), 2u);
    EXPECT_EQ(edit().getProject().findScene(1)->name, L"Ending");
}

TEST_F(RealInputSceneDialog, CancelChangesNothing)
{
    const std::string before = saved();
    // Fills every edit with 640 and cancels; the rename dialog gets 640 as its name.
    const auto typeAndCancel = [](HWND dialog) {
        for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
            DialogTest::replaceText(edit, L"640");
        }
        DialogTest::pressKey(VK_ESCAPE);
    };
    for (int i = 0; i < 4; ++i) {
        DialogDriver driver({typeAndCancel});
        switch (i) {
        case 0:
            EXPECT_FALSE(edit().getProjectCommands().createProject());
            break;
        case 1:
            edit().getSceneCommands().settingScene(0);
            break;
        case 2:
            edit().getSceneCommands().renameScene(0);
            break;
        default:
            // createScene returns false when its dialog is cancelled, even with values given.
            EXPECT_FALSE(edit().getSceneCommands().createScene({L"x", 640, 480, 30, 1, 44100}));
            break;
        }
        // One step for each command proves each one showed a dialog.
        EXPECT_EQ(driver.getStepCount(), 1u) << i;
    }
    // The saved project and the new-project width are unchanged after all four cancels.
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(settings().projectWidth, 1920);
}
