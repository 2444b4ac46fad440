/*
 * Drives the log, general, output file and language setting dialogs with real input and checks
 * where each stores its values: the logger, the edit settings, the Direct3D service and the
 * translator. Tests that need the logger or the Direct3D singleton hold it only for their own
 * duration. Lists are chosen by index with chooseInList and edits are replaced by position.
 * Refused values show a tooltip, and the next step corrects them. The last test cancels all four
 * dialogs after changes and finds every stored value as it was.
 */
#include "dialog/SettingDialogs.h"

#include "dialog/EditDialogFixture.h"
#include "media/Direct3DService.h"
#include "system/Logger.h"

#include <gtest/gtest.h>

#include <fstream>

using Support::DialogDriver;

namespace {

class RealInputSettingDialogs : public DialogTest::EditDialogFixture {
protected:
    // Helpers over the dialog's combo boxes and edits, indexed in the order findChildren returns
    // them.
    static std::vector<HWND> lists(HWND dialog) { return DialogDriver::findChildren(dialog, L"ComboBox"); }
    static std::vector<HWND> edits(HWND dialog) { return DialogDriver::findChildren(dialog, L"Edit"); }
    // CB_GETCURSEL gives -1 when nothing is selected.
    static int selection(HWND list) { return static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0)); }
};

} // namespace

TEST_F(RealInputSettingDialogs, LogSettingsAreStoredInTheLogger)
{
    // The logger singleton lives only for this test.
    System::SingletonHolder<System::Logger> logHolder;
    System::Logger& logger = System::Singleton<System::Logger>::get();
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-log.png");
            ASSERT_EQ(lists(dialog).size(), 3u);
            // The lists start at the logger's current levels: view 2, file 4, debugger 0.
            EXPECT_EQ(selection(lists(dialog)[0]), 2);
            EXPECT_EQ(selection(lists(dialog)[1]), 4);
            EXPECT_EQ(selection(lists(dialog)[2]), 0);
            DialogTest::chooseInList(lists(dialog)[0], 4);
            DialogTest::chooseInList(lists(dialog)[1], 0);
            DialogTest::chooseInList(lists(dialog)[2], 2);
            // 0 is below the minimum of 1, so OK is refused with the range tip.
            DialogTest::replaceText(edits(dialog)[0], L"0");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (1 - 10000)");
            // edits[0] sets maxViewLine and edits[1] sets maxFileNum.
            DialogTest::replaceText(edits(dialog)[0], L"5000");
            DialogTest::replaceText(edits(dialog)[1], L"100");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::LogSettingDialog(L"ログの設定").show());
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(logger.viewLogLevel, 4);
    EXPECT_EQ(logger.fileLogLevel, 0);
    EXPECT_EQ(logger.debuggerLogLevel, 2);
    EXPECT_EQ(logger.maxViewLine, 5000);
    EXPECT_EQ(logger.maxFileNum, 100);
}

TEST_F(RealInputSettingDialogs, GeneralSettingsRefuseABadMoveAmountAndEnterSubmitTakesEffect)
{
    // A reference into the fixture's settings, read after show.
    Edit::EditSettings& values = edit().settings;
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-general.png");
            ASSERT_EQ(lists(dialog).size(), 3u);
            ASSERT_EQ(edits(dialog).size(), 4u);
            // edits[0] shows customMoveFrameA, which the test leaves as it is.
            EXPECT_EQ(DialogTest::windowText(edits(dialog)[0]), L"5f");
            EXPECT_EQ(selection(lists(dialog)[0]), 1);
            // List 0 sets moveFrameSelectRangeMode, list 1 enableEnterSubmit and list 2
            // altLeftClickToRightClick.
            DialogTest::chooseInList(lists(dialog)[0], 0);
            DialogTest::chooseInList(lists(dialog)[1], 1);
            DialogTest::chooseInList(lists(dialog)[2], 1);
            // 1.5f is refused with a tip; 90 is then accepted and stored as typed.
            DialogTest::replaceText(edits(dialog)[3], L"1.5f");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です");
            DialogTest::replaceText(edits(dialog)[3], L"90");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::GeneralSettingDialog(L"共通操作の設定").show());
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(values.moveFrameSelectRangeMode, 0);
    EXPECT_EQ(settings().enableEnterSubmit, 1);
    EXPECT_EQ(values.altLeftClickToRightClick, 1);
    EXPECT_EQ(values.customMoveFrameA, L"5f");
    EXPECT_EQ(values.customMoveFrameD, L"90");

    // Enter now confirms a dialog that has an OK button.
    DialogDriver enter({[](HWND) { DialogTest::pressKey(VK_RETURN); }});
    EXPECT_TRUE(Dialog::GeneralSettingDialog(L"共通操作の設定").show());
    // One step and a true result show that Enter pressed OK.
    EXPECT_EQ(enter.getStepCount(), 1u);
}

TEST_F(RealInputSettingDialogs, OutputSettingsStoreTheSoundFileAndTheColourSpaceByName)
{
    System::SingletonHolder<Media::Direct3DService> direct3D;
    Media::Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    // An existing file for the open dialog to pick; its only content is a RIFF tag.
    const std::filesystem::path sound = install.data() / L"done.wav";
    std::ofstream(sound) << "RIFF";
    struct Case {
        const char* what;
        std::wstring stored;
        int shown;
        int chosen; // -1: left as shown
        std::wstring result;
    };
    // The colour space list holds four names: a known stored name shows at its index, choosing
    // index 0 stores an empty name, and an unknown stored name shows index 0.
    const Case cases[] = {
        {"a known name", L"BT.709", 2, -1, L"BT.709"},
        {"自動 stores nothing", L"BT.709", 2, 0, L""},
        {"an unknown name shows 自動", L"Gone", 0, 3, L"BT.2020"},
    };
    for (const Case& c : cases) {
        service.outputYuvColorSpace = c.stored;
        DialogDriver driver({
            [&](HWND dialog) {
                ASSERT_EQ(lists(dialog).size(), 2u);
                EXPECT_EQ(selection(lists(dialog)[0]), c.shown) << c.what;
                EXPECT_EQ(::SendMessageW(lists(dialog)[0], CB_GETCOUNT, 0, 0), 4) << c.what;
                if (c.chosen >= 0) {
                    DialogTest::chooseInList(lists(dialog)[0], c.chosen);
                }
                // List 1 picks colour range 1 in every case.
                DialogTest::chooseInList(lists(dialog)[1], 1);
                clickOk(dialog);
            },
        });
        ASSERT_TRUE(Dialog::OutputFileSettingDialog(L"ファイル出力の設定").show()) << c.what;
        EXPECT_EQ(service.outputYuvColorSpace, c.result) << c.what;
        EXPECT_EQ(service.outputYuvColorRange, 1) << c.what;
    }

    // The file button opens the system's open dialog over this one.
    DialogDriver browse({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-output.png");
            const std::vector<HWND> buttons = DialogDriver::findChildren(dialog, L"Button");
            ASSERT_FALSE(buttons.empty());
            EXPECT_EQ(DialogTest::windowText(buttons[0]), L"ファイル");
            // The next step runs on the system open dialog, modal over the setting dialog.
            DialogTest::clickWindow(buttons[0]);
        },
        [&](HWND files) {
            saveShot(files, L"settings-output-open.png");
            // Typing the full path into the file name and pressing Enter picks the file and closes
            // the open dialog.
            DialogTest::typeText(sound.wstring());
            DialogTest::pressKey(VK_RETURN);
        },
        [&](HWND dialog) {
            // The open dialog was modal over this one, which has the focus back.
            EXPECT_EQ(::GetActiveWindow(), dialog);
            // The chosen path fills edits[0].
            EXPECT_EQ(DialogTest::windowText(edits(dialog).at(0)), sound.wstring());
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::OutputFileSettingDialog(L"ファイル出力の設定").show());
    EXPECT_EQ(browse.getStepCount(), 3u);
    EXPECT_EQ(edit().settings.outputCompleteSoundFile, sound.wstring());
}

TEST_F(RealInputSettingDialogs, DefaultLanguageStoresNothingAndReloadsTheTexts)
{
    // An English language whose one entry translates the 言語 caption to Language, so the caption
    // check below shows translation is active.
    loadLanguage(L"English", "[Dialog]\r\n言語=Language\r\n");
    ASSERT_TRUE(Translate::TranslateService::isActive());
    int reloaded = 0;
    // Counts language reloads; removed at the end because the listener captures locals.
    translator().addLanguageListener(this, [&] { ++reloaded; });
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-language.png");
            EXPECT_EQ(captions(dialog), (std::vector<std::wstring>{L"Language"}));
            // One row, yet an OK button, and so centred.
            EXPECT_NE(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId), nullptr);
            ASSERT_EQ(lists(dialog).size(), 1u);
            // English is selected at index 1; index 0 is the default, stored as an empty language.
            EXPECT_EQ(selection(lists(dialog)[0]), 1);
            DialogTest::chooseInList(lists(dialog)[0], 0);
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::LanguageDialog(L"言語の設定").show());
    EXPECT_EQ(translator().language, L"");
    EXPECT_FALSE(Translate::TranslateService::isActive());
    // Switching back reloads the texts once.
    EXPECT_EQ(reloaded, 1);
    translator().removeLanguageListeners(this);
}

TEST_F(RealInputSettingDialogs, CancelChangesNothing)
{
    // Both singletons are held so the dialogs that read them can open.
    System::SingletonHolder<System::Logger> logHolder;
    System::SingletonHolder<Media::Direct3DService> direct3D;
    loadLanguage(L"English", "");
    // Picks index 1 in every list, types 7 in every edit and presses Escape.
    const auto changeAndCancel = [](HWND dialog) {
        for (HWND list : lists(dialog)) {
            DialogTest::chooseInList(list, 1);
        }
        for (HWND edit : edits(dialog)) {
            DialogTest::replaceText(edit, L"7");
        }
        DialogTest::pressKey(VK_ESCAPE);
    };
    const System::Logger& logger = System::Singleton<System::Logger>::get();
    const Media::Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    {
        DialogDriver driver({changeAndCancel});
        EXPECT_FALSE(Dialog::LogSettingDialog(L"ログの設定").show());
    }
    {
        DialogDriver driver({changeAndCancel});
        EXPECT_FALSE(Dialog::GeneralSettingDialog(L"共通操作の設定").show());
    }
    {
        DialogDriver driver({changeAndCancel});
        EXPECT_FALSE(Dialog::OutputFileSettingDialog(L"ファイル出力の設定").show());
    }
    {
        // The language dialog gets its default entry chosen before Escape, which differs from
        // English.
        DialogDriver driver({[](HWND dialog) {
            DialogTest::chooseInList(lists(dialog)[0], 0);
            DialogTest::pressKey(VK_ESCAPE);
        }});
        EXPECT_FALSE(Dialog::LanguageDialog(L"言語の設定").show());
    }
    // Each value is as it was before the dialogs: the fixture's defaults, and English for the
    // language.
    EXPECT_EQ(logger.viewLogLevel, 2);
    EXPECT_EQ(logger.maxViewLine, 200);
    EXPECT_EQ(edit().settings.moveFrameSelectRangeMode, 1);
    EXPECT_EQ(edit().settings.customMoveFrameA, L"5f");
    EXPECT_EQ(settings().enableEnterSubmit, 0);
    EXPECT_EQ(edit().settings.outputCompleteSoundFile, L"");
    EXPECT_EQ(service.outputYuvColorSpace, L"");
    EXPECT_EQ(service.outputYuvColorRange, 0);
    EXPECT_EQ(translator().language, L"English");
    EXPECT_TRUE(Translate::TranslateService::isActive());
}
