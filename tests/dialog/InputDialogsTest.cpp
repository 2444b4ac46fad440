/*
 * Drives the alias, number and string input dialogs reached through the edit hooks, and the scene
 * settings dialog, with real input. Each dialog's title and captions are checked. Then a value is
 * refused with a tooltip and corrected, or the dialog is cancelled, and the out-parameters are
 * checked afterwards. The last test loads a language file and checks that titles and captions come
 * from its Dialog section.
 */
#include "dialog/InputDialogs.h"

#include "dialog/EditDialogFixture.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputNameDialogs : public DialogTest::EditDialogFixture {};

} // namespace

TEST_F(RealInputNameDialogs, AliasDialogTakesANameAndALabel)
{
    std::wstring name = L"clip";
    std::wstring label = L"Old";
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"alias.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"エイリアスを作成 - オブジェクト");
            EXPECT_EQ(captions(dialog), (std::vector<std::wstring>{L"エイリアス名", L"ラベル"}));
            const HWND nameEdit = DialogDriver::findChildren(dialog, L"Edit").at(0);
            const HWND labels = DialogDriver::findChildren(dialog, L"ComboBox").at(0);
            EXPECT_EQ(DialogTest::windowText(nameEdit), L"clip");
            EXPECT_EQ(DialogTest::windowText(labels), L"Old");
            // The count of 2 matches the two labels passed to the call.
            EXPECT_EQ(::SendMessageW(labels, CB_GETCOUNT, 0, 0), 2);
            // The dot is a forbidden name character, so OK is refused with a tooltip instead of
            // closing.
            DialogTest::replaceText(nameEdit, L"my.clip");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            // rfind at position 0 only checks that the tip starts with the message.
            EXPECT_EQ(tooltips.tips[0].text.rfind(L"使用できない文字が含まれています", 0), 0u);
            DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"my_clip");
            // Down in the closed list steps through the choices: Audio, then Video\Blur.
            DialogTest::clickWindow(DialogDriver::findChildren(dialog, L"ComboBox").at(0));
            DialogTest::pressKey(VK_DOWN);
            DialogTest::pressKey(VK_DOWN);
        },
        [&](HWND dialog) {
            EXPECT_EQ(DialogTest::windowText(DialogDriver::findChildren(dialog, L"ComboBox").at(0)), L"Video\\Blur");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(
        edit().getHooks().getDialogs().showAliasDialog(L"オブジェクト", name, label, {L"Audio", L"Video\\Blur"}));
    EXPECT_EQ(driver.getStepCount(), 3u);
    EXPECT_EQ(name, L"my_clip");
    EXPECT_EQ(label, L"Video\\Blur");
}

TEST_F(RealInputNameDialogs, NumberDialogConfirmsWithEnterWithinItsRange)
{
    double value = 5.0;
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"input-number.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"回転");
            EXPECT_EQ(captions(dialog), (std::vector<std::wstring>{L"設定値"}));
            // There is no OK button, so Enter is what confirms the number.
            EXPECT_EQ(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId), nullptr);
            const HWND field = DialogDriver::findChildren(dialog, L"Edit").at(0);
            EXPECT_EQ(DialogTest::windowText(field), L"5");
            // 1e4 parses as 10000, outside -100 to 100, so the tooltip shows the range and the
            // dialog stays open.
            DialogTest::replaceText(field, L"1e4");
            DialogTest::pressKey(VK_RETURN);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (-100 - 100)");
            DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"-12.5");
            DialogTest::pressKey(VK_RETURN);
        },
    });
    ASSERT_TRUE(edit().getHooks().getDialogs().showInputNumberDialog(L"回転", L"設定値", value, -100.0, 100.0));
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(value, -12.5);
}

TEST_F(RealInputNameDialogs, CancelChangesNothing)
{
    std::wstring name = L"clip";
    std::wstring label = L"Old";
    double value = 5.0;
    std::wstring text = L"Root";
    // Every edit is changed before Escape, so the checks show that cancel discards even edited
    // fields.
    const auto typeAndCancel = [](HWND dialog) {
        for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
            DialogTest::replaceText(edit, L"7");
        }
        DialogTest::pressKey(VK_ESCAPE);
    };
    auto& dialogs = edit().getHooks().getDialogs();
    {
        DialogDriver driver({typeAndCancel});
        EXPECT_FALSE(dialogs.showAliasDialog(L"全体", name, label, {}));
    }
    {
        DialogDriver driver({typeAndCancel});
        EXPECT_FALSE(dialogs.showInputNumberDialog(L"回転", L"設定値", value, -100.0, 100.0));
    }
    {
        DialogDriver driver({typeAndCancel});
        EXPECT_FALSE(dialogs.showInputStringDialog(L"シーンを複製", text));
    }
    EXPECT_EQ(name, L"clip");
    EXPECT_EQ(label, L"Old");
    EXPECT_EQ(value, 5.0);
    EXPECT_EQ(text, L"Root");
}

TEST_F(RealInputNameDialogs, TitlesAreTranslatedOnceFromTheDialogTexts)
{
    // The Message section maps the same keys to other text, so a title taken from it would fail
    // the checks.
    loadLanguage(L"English", "[Dialog]\r\n"
                             "シーンの設定=Scene settings\r\n"
                             "解像度=Resolution\r\n"
                             "エイリアスを作成=Create alias\r\n"
                             "オブジェクト=Object\r\n"
                             "[Message]\r\n"
                             "シーンの設定=Message text\r\n"
                             "エイリアスを作成=Message text\r\n");
    DialogDriver scene({
        [&](HWND dialog) {
            EXPECT_EQ(DialogTest::windowText(dialog), L"Scene settings");
            EXPECT_EQ(captions(dialog).at(1), L"Resolution");
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    edit().getSceneCommands().settingScene(0);
    std::wstring name;
    std::wstring label;
    DialogDriver alias({
        [&](HWND dialog) {
            saveShot(dialog, L"alias-translated.png");
            // The title and the object type are looked up separately and joined with a dash.
            EXPECT_EQ(DialogTest::windowText(dialog), L"Create alias - Object");
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    EXPECT_FALSE(edit().getHooks().getDialogs().showAliasDialog(L"オブジェクト", name, label, {}));
    // Both dialogs opened, one step each.
    EXPECT_EQ(scene.getStepCount() + alias.getStepCount(), 2u);
}
