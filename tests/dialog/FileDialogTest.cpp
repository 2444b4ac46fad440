/*
 * Drives the real common file dialogs and the image writers' setting dialogs with real keyboard
 * and mouse input. Each test builds a DialogDriver from a list of steps that each receive the open
 * dialog's handle and type, press keys or click. The test then checks what the show call returned
 * and wrote back through its reference arguments. RealInputFileDialog adds an OutputService whose
 * renderer returns nothing and installs the output dialogs on it. CountingPlugin's setting
 * callback and setting text let the tests see the panel the save dialog adds for a writer that has
 * a setting.
 */
#include "dialog/FileDialog.h"
#include "dialog/EditDialogFixture.h"
#include "dialog/OutputDialogs.h"
#include "plugin/output/OutputService.h"
#include "support/EditHookScript.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include <filesystem>

namespace {

using DialogTest::clickWindow;
using DialogTest::pressKey;
using DialogTest::typeText;
using DialogTest::windowText;
using Support::DialogDriver;

// No export runs here: only the save dialog is driven.
class NoRenderer : public Plugin::ExportRenderer {
public:
    std::shared_ptr<Media::ImageBuffer> renderFrame(int, DXGI_FORMAT, bool) override { return nullptr; }
    std::shared_ptr<Media::RawAudioBuffer> renderAudio(int, int) override { return nullptr; }
    void waitIdle() override {}
};

// A writer whose setting dialog only counts how often it was asked for.
class CountingPlugin : public Plugin::OutputPlugin {
public:
    CountingPlugin()
        : OutputPlugin(L"Test writer", std::wstring(L"Test File (*.tst)\0*.tst\0\0", 25), L"", Flag::hasSetting)
    {
    }
    std::shared_ptr<Plugin::OutputFile> createOutputFile(Plugin::OutputService&) override { return nullptr; }
    void showSetting(HWND owner) override
    {
        // settings counts the calls, and settingOwner keeps the handle that the second driver step
        // compares with the file dialog.
        ++settings;
        settingOwner = owner;
    }
    // The text follows the count, so the panel reads text 0 before the button is clicked and text
    // 1 after, showing the panel fetches the text again.
    std::wstring getSettingText() override { return L"text " + std::to_wstring(settings); }

    int settings = 0;
    HWND settingOwner = nullptr;
};

// The control with the id anywhere under the window.
HWND findDescendant(HWND window, int id)
{
    // EnumChildWindows visits every descendant, not only direct children, so controls below nested
    // child windows are found too.
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetDlgCtrlID(child) == s->id) {
                s->found = child;
                // FALSE stops the walk at the first match; if nothing matches, found stays null.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class RealInputFileDialog : public DialogTest::EditDialogFixture {
protected:
    // service is built in the initializer list before the body hands it to installOutputDialogs;
    // its scene provider returns an empty ExportScene.
    RealInputFileDialog() : service([] { return Plugin::ExportScene{}; }, std::make_unique<NoRenderer>())
    {
        Dialog::installOutputDialogs(service);
    }

    // Read before and after a dialog to check that the dialog leaves the process working directory
    // as it found it.
    std::wstring workingDirectory() const { return std::filesystem::current_path().wstring(); }

    Plugin::OutputService service;
};

TEST_F(RealInputFileDialog, TheSettingPanelShowsTheTextAndItsButtonOpensTheSetting)
{
    CountingPlugin plugin;
    const std::wstring folder = workingDirectory();
    std::wstring path = (install.data() / L"start.tst").wstring();
    DialogDriver driver({
        [&](HWND dialog) {
            const HWND button = findDescendant(dialog, Plugin::OutputPlugin::settingButtonId);
            const HWND text = findDescendant(dialog, Plugin::OutputPlugin::settingTextId);
            ASSERT_NE(button, nullptr);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(windowText(button), L"設定");
            EXPECT_EQ(windowText(text), L"text 0");
            EXPECT_EQ(windowText(dialog), L"Test writer");
            // The button takes the OK button's size.
            RECT ok{};
            RECT own{};
            ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
            ::GetWindowRect(button, &own);
            EXPECT_EQ(own.right - own.left, ok.right - ok.left);
            EXPECT_EQ(own.bottom - own.top, ok.bottom - ok.top);
            saveShot(dialog, L"save-dialog-setting-panel.png");
            clickWindow(button);
        },
        [&](HWND dialog) {
            EXPECT_EQ(plugin.settings, 1);
            // The plugin is given a window whose parent is the file dialog, so the parent is
            // compared rather than the handle itself.
            EXPECT_EQ(::GetParent(plugin.settingOwner), dialog);
            EXPECT_EQ(windowText(findDescendant(dialog, Plugin::OutputPlugin::settingTextId)), L"text 1");
            // The file name field is looked up under one id and, if that finds nothing, under the
            // other.
            const HWND name = findDescendant(dialog, 0x47c) != nullptr ? findDescendant(dialog, 0x47c)
                                                                       : findDescendant(dialog, 0x480);
            ASSERT_NE(name, nullptr);
            DialogTest::replaceText(name, (install.data() / L"chosen").wstring());
            // Enter accepts the bare name, and the final check shows the .tst of the selected
            // filter is added.
            pressKey(VK_RETURN);
        },
    });
    // Passing the plugin is what adds the setting panel; the next test passes nullptr and finds no
    // button.
    ASSERT_TRUE(service.getUi().showSaveFileDialog(path, plugin.getFilter(), plugin.getName(), &plugin, true,
                                                   OFN_OVERWRITEPROMPT));
    EXPECT_EQ(path, (install.data() / L"chosen.tst").wstring());
    EXPECT_EQ(workingDirectory(), folder);
}

TEST_F(RealInputFileDialog, WithoutAPanelThereIsNoSettingButtonAndCancelKeepsThePath)
{
    std::wstring path = (install.data() / L"keep.svp2").wstring();
    DialogDriver driver({
        [&](HWND dialog) {
            EXPECT_EQ(findDescendant(dialog, Plugin::OutputPlugin::settingButtonId), nullptr);
            pressKey(VK_ESCAPE);
        },
    });
    // 29 keeps the embedded nulls: 20 characters of description, a null, 6 of pattern and two
    // closing nulls.
    EXPECT_FALSE(Dialog::showSaveFileDialog(path, std::wstring(L"ProjectFile (*.svp2)\0*.svp2\0\0", 29), nullptr,
                                            nullptr, true, 0));
    // Escape cancels, the call returns false, and the path stays exactly as passed in.
    EXPECT_EQ(path, (install.data() / L"keep.svp2").wstring());
}

TEST_F(RealInputFileDialog, ProjectSaveAsAddsTheProjectExtension)
{
    DialogDriver driver({
        [&](HWND dialog) {
            const HWND name = findDescendant(dialog, 0x47c) != nullptr ? findDescendant(dialog, 0x47c)
                                                                       : findDescendant(dialog, 0x480);
            ASSERT_NE(name, nullptr);
            DialogTest::replaceText(name, (install.data() / L"saved").wstring());
            pressKey(VK_RETURN);
        },
    });
    // The project hook takes the current path and returns the chosen one as an optional, with
    // .svp2 added to the bare name typed.
    const auto chosen = edit().getHooks().getDialogs().showSaveFileDialog((install.data() / L"old.svp2").wstring());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (install.data() / L"saved.svp2").wstring());
}

} // namespace

namespace {

TEST_F(RealInputFileDialog, TheImageWritersSettingDialogsStoreWhatWasEntered)
{
    // Lambdas rather than stored lists, so each use reads the children of the dialog handle it is
    // given.
    const auto edits = [](HWND dialog) { return DialogDriver::findChildren(dialog, L"Edit"); };
    const auto lists = [](HWND dialog) { return DialogDriver::findChildren(dialog, L"ComboBox"); };
    Plugin::OutputUi& ui = service.getUi();

    int quality = 90;
    DialogDriver jpeg({
        [&](HWND dialog) {
            EXPECT_EQ(windowText(dialog), L"JPEGファイル出力");
            ASSERT_EQ(edits(dialog).size(), 1u);
            EXPECT_EQ(windowText(edits(dialog)[0]), L"90");
            saveShot(dialog, L"jpeg-quality.png");
            // One item: Enter accepts.
            DialogTest::replaceText(edits(dialog)[0], L"75");
            pressKey(VK_RETURN);
        },
    });
    ASSERT_TRUE(ui.showJpegSetting(nullptr, L"JPEGファイル出力", quality));
    EXPECT_EQ(quality, 75);

    int transparent = 1;
    quality = 90;
    DialogDriver numbered({
        [&](HWND dialog) {
            ASSERT_EQ(lists(dialog).size(), 1u);
            ASSERT_EQ(edits(dialog).size(), 1u);
            // Item 1 is selected because transparent is 1 on entry; choosing item 0 writes 0 back,
            // as the checks after the call show.
            EXPECT_EQ(::SendMessageW(lists(dialog)[0], CB_GETCURSEL, 0, 0), 1);
            saveShot(dialog, L"numbered-setting.png");
            DialogTest::chooseInList(lists(dialog)[0], 0);
            DialogTest::replaceText(edits(dialog)[0], L"60");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(ui.showSequenceSetting(nullptr, L"連番ファイル出力", transparent, quality));
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(quality, 60);

    // Out of range: the dialog stays open with its tooltip, so the driver cancels it.
    quality = 90;
    DialogDriver refused({
        [&](HWND dialog) {
            DialogTest::replaceText(edits(dialog)[0], L"101");
            pressKey(VK_RETURN);
        },
        [&](HWND) { pressKey(VK_ESCAPE); },
    });
    EXPECT_FALSE(ui.showJpegSetting(nullptr, L"JPEGファイル出力", quality));
    EXPECT_EQ(quality, 90);
}

} // namespace

namespace {

TEST_F(RealInputFileDialog, TheFilterEntryFollowsTheExtensionAndARejectedNameStillOpensTheDialog)
{
    const std::wstring filter(L"Text (*.txt)\0*.txt\0Picture (*.png;*.bmp)\0*.png;*.bmp\0Movie (*.avi)\0*.avi\0\0", 77);
    struct Case {
        const char* what;
        std::wstring path;
        int selection;
    };
    // selection is the zero-based filter entry that lists the path's extension. .bmp matches the
    // second pattern of entry 1, and an extension no entry lists gives entry 0.
    const Case cases[] = {
        {"third entry", (install.data() / L"movie.avi").wstring(), 2},
        {"second pattern of the second entry", (install.data() / L"still.bmp").wstring(), 1},
        {"no entry lists it", (install.data() / L"other.xyz").wstring(), 0},
        {"a name the system refuses", std::wstring(L"bad\"name|<>.avi"), 2},
    };
    for (const Case& c : cases) {
        // Every case runs against both the open and the save dialog.
        for (const bool save : {false, true}) {
            std::wstring path = c.path;
            DialogDriver driver({
                [&](HWND dialog) {
                    const HWND types = findDescendant(dialog, 0x470);
                    ASSERT_NE(types, nullptr) << c.what;
                    EXPECT_EQ(::SendMessageW(types, CB_GETCURSEL, 0, 0), c.selection) << c.what;
                    pressKey(VK_ESCAPE);
                },
            });
            const bool chosen = save ? Dialog::showSaveFileDialog(path, filter, L"t", nullptr, true, 0)
                                     : Dialog::showOpenFileDialog(path, filter);
            EXPECT_FALSE(chosen) << c.what;
            EXPECT_EQ(path, c.path) << c.what;
            // One step means the dialog opened even for the name the system refuses, rather than
            // the call failing before any dialog appeared.
            EXPECT_EQ(driver.getStepCount(), 1u) << c.what << (save ? " save" : " open");
        }
    }
}

} // namespace
