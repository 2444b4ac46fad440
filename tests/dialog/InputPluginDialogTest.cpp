/*
 * Tests the input-plugin dialog in two ways: the static filter that keeps only allowed extension
 * characters, and the live dialog over the built-in readers plus one test reader. DialogDriver
 * runs one callback per step against the open dialog. Context-menu choices go through a PopupMenu
 * chooser seam that is installed for each right-click; the seam also records whether the settings
 * entry is greyed. After show() returns, the tests check reader order and priorities, stored
 * extension lists and the caches. OK rebuilds and clears; cancel leaves everything as it was.
 */
#include "dialog/InputPluginDialog.h"

#include "dialog/MediaDialogFixture.h"
#include "effect/input/InputMovieEffect.h"
#include "support/MediaFileWriter.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

using Support::DialogDriver;

TEST(InputPluginDialog, ExtensionTextsKeepOnlyTheirCharacters)
{
    // Per these cases, letters keep their case and digits, comma, underscore and hyphen survive.
    // Spaces, semicolons, dots, slashes, backslashes, line breaks, tabs, '=', '|' and non-ASCII
    // letters are dropped, so "a_b-c.d/e\\f" becomes "a_b-cdef".
    const struct {
        const wchar_t* typed;
        const wchar_t* kept;
    } cases[] = {
        {L"MP4; avi", L"MP4avi"},
        {L"mp4,avi", L"mp4,avi"},
        {L"a_b-c.d/e\\f", L"a_b-cdef"},
        {L"動画,mkv", L",mkv"},
        {L"", L""},
        {L"\r\n\t =;|", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dialog::InputPluginDialog::keepExtensionCharacters(c.typed), c.kept) << c.typed;
    }
}

namespace {

// The filter holds a caption and a pattern list, each NUL-terminated. std::size counts the
// literal's final NUL, so the wstring keeps every terminator. The dialog shows these patterns as
// "tst,ts2": lowercased and without "*.".
constexpr wchar_t testFilter[] = L"TestFile (*.tst;*.TS2)\0*.tst;*.TS2\0";

// A reader with a settings dialog that records its owners.
class SettingReader : public Plugin::InputPlugin {
public:
    // The setting flag sets this reader apart from the built-in ones: the tests expect its
    // settings entry enabled and theirs greyed.
    SettingReader()
        : InputPlugin(L"Test Reader", std::wstring(testFilter, std::size(testFilter)),
                      Flags{Flag::video, Flag::setting})
    {
    }
    // The dialog tests never open files through this reader, so it always returns nullptr.
    std::shared_ptr<Plugin::InputFile> open(const std::wstring&, int) override { return nullptr; }
    // Each call is kept, so a test can check that the dialog passed itself as owner and called
    // exactly once.
    void showSetting(HWND owner) override { owners.push_back(owner); }

    std::vector<HWND> owners;
};

// The built-in readers, the fake media reader and the test reader, registered last (priorities
// 0 to 5).
class RealInputInputPluginDialog : public DialogTest::MediaDialogFixture {
protected:
    // Registering the reader last and then rebuilding the extension table puts it at the end of
    // the list with its own extensions in the lookup.
    RealInputInputPluginDialog()
    {
        input().registerPlugin(reader);
        input().updateExtTypeList();
    }

    static std::vector<std::wstring> readerNames()
    {
        std::vector<std::wstring> names;
        for (const auto& plugin : input().getPluginList()) {
            names.push_back(plugin->name);
        }
        return names;
    }

    // at(0) throws when the dialog has no list view, which fails the step instead of using a null
    // handle.
    static HWND listOf(HWND dialog) { return DialogDriver::findChildren(dialog, L"SysListView32").at(0); }

    static std::wstring cellText(HWND list, int line, int column)
    {
        wchar_t text[256] = {};
        ListView_GetItemText(list, line, column, text, 256);
        return text;
    }

    // The screen point at the middle of a cell.
    static POINT cellPoint(HWND list, int line, int column)
    {
        RECT rect{};
        ListView_GetSubItemRect(list, line, column, LVIR_LABEL, &rect);
        // This is the midpoint of the subitem's label rectangle. It is converted from list-client
        // to screen coordinates because clickAt takes screen points.
        POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ::ClientToScreen(list, &point);
        return point;
    }

    // Right-clicks the line; the menu entry with the caption is chosen and the state of
    // "プラグインの設定" is kept.
    void chooseFromMenu(HWND list, int line, const std::wstring& caption)
    {
        // The previous seam is destroyed before the new one is installed, so only one chooser is
        // active at a time.
        chooser_.reset();
        chooser_.emplace(Window::PopupMenu::chooser(), [this, caption](HMENU menu, POINT) {
            // The chooser answers 0 when no entry carries the caption.
            int32_t chosen = 0;
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                wchar_t text[64] = {};
                ::GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                if (std::wstring(text) == L"プラグインの設定") {
                    settingGreyed = (::GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
                }
                if (text == caption) {
                    chosen = static_cast<int32_t>(::GetMenuItemID(menu, i));
                }
            }
            return chosen;
        });
        // Column 0 of the line is right-clicked; the menu that opens is answered by the chooser
        // above instead of by real input.
        DialogTest::clickAt(cellPoint(list, line, 0), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    }

    // Clicks the extension cell, types over the editor's text and releases Enter in it.
    static void editExtensions(HWND dialog, int line, const std::wstring& text)
    {
        // Clicking the extension cell opens its editor. Home, Shift+End and Delete clear the old
        // text before typing, and Enter commits.
        DialogTest::clickAt(cellPoint(listOf(dialog), line, 1));
        DialogTest::pressKey(VK_HOME);
        DialogTest::pressKey(VK_END, {VK_SHIFT});
        DialogTest::pressKey(VK_DELETE);
        DialogTest::typeText(text);
        DialogTest::pressKey(VK_RETURN);
    }

    // The test keeps a shared handle so it can read priority, ext and owners after the dialog
    // changed them.
    std::shared_ptr<SettingReader> reader = std::make_shared<SettingReader>();
    bool settingGreyed = false;
    // The seam stays installed until the next chooseFromMenu or the end of the fixture.
    std::optional<System::SeamInstall<Window::PopupMenu::Chooser>> chooser_;
};

} // namespace

TEST_F(RealInputInputPluginDialog, TheLastRowMovedToTheTopComesFirstAndTheOthersMoveDown)
{
    const std::vector<std::wstring> before = readerNames();
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(before.back(), L"Test Reader");
    // A file opened before stays cached until the readers change.
    const std::filesystem::path sound = install.data() / L"a.wav";
    // A silent 400-byte WAVE is opened so the file-handle cache holds an entry, and a .fake image
    // is loaded into the image cache. Both caches are expected to be empty after OK.
    TempInstall::write(sound, TestMedia::toString(TestMedia::makeWave({}, TestMedia::Bytes(400, 0))));
    ASSERT_NE(input().getInputFile(sound.wstring(), Plugin::MediaType::audio), nullptr);
    ASSERT_NE(caches().getImageCache().getImage(L"C:\\a.fake"), nullptr);
    // The count is read before the dialog so the end can check for exactly one media change.
    const int mediaChanges = Effect::InputMovieEffect::getMediaChangeCount();
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"input-plugins.png");
            EXPECT_EQ(DialogTest::windowText(dialog), L"入力プラグインの設定");
            const HWND list = listOf(dialog);
            ASSERT_EQ(ListView_GetItemCount(list), 6);
            EXPECT_EQ(cellText(list, 5, 0), L"Test Reader");
            EXPECT_EQ(cellText(list, 5, 1), L"tst,ts2");
            EXPECT_EQ(cellText(list, 2, 1), L"avi");
            EXPECT_EQ(cellText(list, 3, 1), L"wav");
            EXPECT_EQ(cellText(list, 4, 1), L"fake");
            chooseFromMenu(list, 5, L"先頭に移動");
        },
        [&](HWND dialog) {
            // settingGreyed was recorded while step one's menu was built.
            EXPECT_FALSE(settingGreyed) << "the test reader has a settings dialog";
            EXPECT_EQ(cellText(listOf(dialog), 0, 0), L"Test Reader");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::InputPluginDialog(L"入力プラグインの設定").show());
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(reader->priority, 0);
    const std::vector<std::shared_ptr<Plugin::InputPlugin>>& plugins = input().getPluginList();
    for (size_t i = 0; i < plugins.size(); ++i) {
        // After the move, priorities are renumbered 0 to n-1 in list order.
        EXPECT_EQ(plugins[i]->priority, static_cast<int>(i)) << i;
    }
    // Moving the last row to the top shifts every other reader down one place: before[0] to
    // before[4] now sit at positions 1 to 5.
    EXPECT_EQ(readerNames(),
              (std::vector<std::wstring>{L"Test Reader", before[0], before[1], before[2], before[3], before[4]}));
    // Files are opened again by the readers now chosen, and media inputs read their information again.
    EXPECT_EQ(input().getFileHandleCache().getCount(), 0u);
    EXPECT_EQ(Effect::InputMovieEffect::getMediaChangeCount(), mediaChanges + 1);
    EXPECT_EQ(caches().getImageCache().preload().getEntryCount(), 0u);
}

TEST_F(RealInputInputPluginDialog, ExtensionCellsKeepTheirCharactersAndAnEmptyOneRestoresTheDefault)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* shown;
        const wchar_t* stored;
    };
    // The dialog lowercases what the filter keeps ("MP4; avi" is shown as "mp4avi"). An empty cell
    // shows the filter's list again.
    const Case cases[] = {
        {L"MP4; avi", L"mp4avi", L"mp4avi"},
        {L"mp4,avi", L"mp4,avi", L"mp4,avi"},
        {L"", L"tst,ts2", L""}, // the filter's own list is stored as nothing
    };
    // Each case reopens the dialog on the same reader, so the last case leaves ext empty.
    for (const Case& c : cases) {
        DialogDriver driver({
            [&](HWND dialog) { editExtensions(dialog, 5, c.typed); },
            [&](HWND dialog) {
                saveShot(dialog, L"input-plugins-edited.png");
                EXPECT_EQ(cellText(listOf(dialog), 5, 1), c.shown) << c.typed;
                clickOk(dialog);
            },
        });
        ASSERT_TRUE(Dialog::InputPluginDialog(L"入力プラグインの設定").show()) << c.typed;
        EXPECT_EQ(reader->ext, c.stored) << c.typed;
    }
    // The rebuilt tables follow the last list: the default extensions again.
    EXPECT_EQ(input().getVideoExtList().count(L"tst"), 1u);
    EXPECT_EQ(input().getVideoExtList().count(L"mp4avi"), 0u);
}

TEST_F(RealInputInputPluginDialog, RestoringDefaultsAndTheReadersOwnSettings)
{
    // The list is set before the dialog opens, so the cell shows it from the start.
    reader->setExtList(L"abc");
    DialogDriver driver({
        [&](HWND dialog) {
            EXPECT_EQ(cellText(listOf(dialog), 5, 1), L"abc");
            chooseFromMenu(listOf(dialog), 0, L"プラグインの設定");
        },
        [&](HWND dialog) {
            EXPECT_TRUE(settingGreyed) << "a built-in reader has no settings dialog";
            EXPECT_TRUE(reader->owners.empty());
            chooseFromMenu(listOf(dialog), 5, L"プラグインの設定");
        },
        [&](HWND dialog) {
            EXPECT_FALSE(settingGreyed);
            // Choosing the settings entry on the test reader calls showSetting once, with the
            // dialog as owner.
            EXPECT_EQ(reader->owners, (std::vector<HWND>{dialog}));
            // Restoring the default shows the filter's list in the cell and stores an empty ext.
            chooseFromMenu(listOf(dialog), 5, L"拡張子を標準に戻す");
        },
        [&](HWND dialog) {
            EXPECT_EQ(cellText(listOf(dialog), 5, 1), L"tst,ts2");
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::InputPluginDialog(L"入力プラグインの設定").show());
    EXPECT_EQ(driver.getStepCount(), 4u);
    EXPECT_EQ(reader->ext, L"");
}

TEST_F(RealInputInputPluginDialog, CancelAfterReorderingAndEditingChangesNothing)
{
    const std::vector<std::wstring> before = readerNames();
    const std::filesystem::path sound = install.data() / L"a.wav";
    TempInstall::write(sound, TestMedia::toString(TestMedia::makeWave({}, TestMedia::Bytes(400, 0))));
    ASSERT_NE(input().getInputFile(sound.wstring(), Plugin::MediaType::audio), nullptr);
    ASSERT_NE(caches().getImageCache().getImage(L"C:\\a.fake"), nullptr);
    DialogDriver driver({
        [&](HWND dialog) { chooseFromMenu(listOf(dialog), 5, L"先頭に移動"); },
        [&](HWND dialog) { chooseFromMenu(listOf(dialog), 0, L"最後に移動"); },
        [&](HWND dialog) { editExtensions(dialog, 1, L"xyz"); },
        [&](HWND dialog) {
            EXPECT_EQ(cellText(listOf(dialog), 5, 0), L"Test Reader");
            EXPECT_EQ(cellText(listOf(dialog), 1, 1), L"xyz");
            // Escape cancels the dialog, so show() returns false.
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    const int mediaChanges = Effect::InputMovieEffect::getMediaChangeCount();
    EXPECT_FALSE(Dialog::InputPluginDialog(L"入力プラグインの設定").show());
    EXPECT_EQ(Effect::InputMovieEffect::getMediaChangeCount(), mediaChanges);
    EXPECT_EQ(driver.getStepCount(), 4u);
    EXPECT_EQ(readerNames(), before);
    for (size_t i = 0; i < input().getPluginList().size(); ++i) {
        EXPECT_EQ(input().getPluginList()[i]->priority, static_cast<int>(i));
        // A cancel stores nothing: every ext stays empty and the priorities keep their order.
        EXPECT_EQ(input().getPluginList()[i]->ext, L"");
    }
    // Both caches keep what the setup put in them, since a cancel rebuilds nothing.
    EXPECT_EQ(input().getFileHandleCache().getCount(), 2u);
    EXPECT_EQ(caches().getImageCache().preload().getEntryCount(), 1u);
}
