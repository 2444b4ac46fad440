/*
 * Runs the whole application on a fresh temporary installation and drives it as a user would,
 * through synthesized key presses and WM_COMMAND messages for menu items found by caption.
 * runProgram copies the configuration files and wraps the lifecycle's start step, so each test
 * body runs once the main window is up. It then clears the modified flag, queues a yes answer and
 * posts WM_CLOSE, so the program exits with code 0. Dialogs are answered through DialogDriver
 * callbacks and message boxes are captured by MessageBoxRecorder.
 */
#include "app/Application.h"

#include "../window/MenuItems.h"

#include "dialog/DialogTemplate.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "menu/EtcMenu.h"
#include "menu/ShellLauncher.h"
#include "plugin/output/OutputPlugin.h"
#include "plugin/output/OutputService.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "undo/UndoHistory.h"
#include "undo/UndoService.h"
#include "window/RealInput.h"
#include "window/WindowService.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Support::DialogDriver;
using WindowTest::RealInput;

namespace {

std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The folder of the test executable, where the configuration files to copy are taken from.
    return std::filesystem::path(path).parent_path();
}

Edit::EditService& edit()
{
    return System::Singleton<Edit::EditService>::get();
}

Edit::Scene& scene()
{
    return *edit().getCurrentScene();
}

Window::WindowService& window()
{
    return System::Singleton<Window::WindowService>::get();
}

// The command id of the item whose text (before its key) is the caption, searched through the
// submenus; 0 when there is none.
int findCommand(HMENU menu, const std::wstring& caption)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        // Submenus are searched depth first: a match inside returns at once, and a miss moves on
        // to the next item without reading the submenu's own caption.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (const int found = findCommand(sub, caption)) {
                return found;
            }
            continue;
        }
        wchar_t text[256]{};
        ::GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
        std::wstring shown = text;
        // Text after a tab is the shortcut shown beside the caption, so it is dropped before
        // comparing; with no tab, find returns npos and substr keeps the whole text.
        shown = shown.substr(0, shown.find(L'\t'));
        if (shown == caption) {
            return static_cast<int>(::GetMenuItemID(menu, i));
        }
    }
    return 0;
}

bool greyed(const wchar_t* caption)
{
    const HMENU bar = window().getMenuBar();
    const int id = findCommand(bar, caption);
    // EXPECT is used rather than ASSERT because a gtest ASSERT can only appear in a function
    // returning void.
    EXPECT_NE(id, 0) << "no item " << std::string(caption, caption + wcslen(caption));
    // With MF_BYCOMMAND, GetMenuState looks the id up through the submenus of the bar as well.
    return (::GetMenuState(bar, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0;
}

void choose(const wchar_t* caption)
{
    // SendMessageW runs the main window's command handler before returning, so an item's effects
    // can be checked right after choose.
    const int id = findCommand(window().getMenuBar(), caption);
    ASSERT_NE(id, 0);
    ::SendMessageW(window().getMainWindow(), WM_COMMAND, static_cast<WPARAM>(id), 0);
}

std::shared_ptr<Edit::Object> place(int layer, int start, int end)
{
    auto section = edit().createUpdateSection();
    section.layersChanged = true;
    return section.getScene().createObject(L"グループ制御", layer, start, end);
}

// The program on a fresh installation, the body run once its window is up, then closed.
void runProgram(const std::function<void(HWND main)>& body)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        // Each configuration file beside the executable is copied into the fresh install, so every
        // run starts from the same settings.
        std::filesystem::copy_file(exeFolder() / name, install.install() / name);
    }
    App::Lifecycle lifecycle = App::programLifecycle();
    const auto start = lifecycle.start;
    // The original start runs first, so the services and the main window exist before the body
    // runs.
    lifecycle.start = [&](App::ServiceList& services) {
        start(services);
        const HWND main = window().getMainWindow();
        // The main window is raised first so that the synthesized keys reach it.
        RealInput::bringToFront(main);
        body(main);
        // Closing asks nothing about the edits.
        edit().getHooks().getUndo().setModified(false);
        // The yes answer is queued for any message box that closing still shows.
        Support::MessageBoxRecorder::instance().queueAnswer(IDYES);
        ::PostMessageW(main, WM_CLOSE, 0, 0);
    };
    // runApplication returns once the posted WM_CLOSE ends the program, and 0 is the expected exit
    // code.
    EXPECT_EQ(App::runApplication(lifecycle), 0);
}

TEST(RealInputMenuBar, EditKeysMoveTheRangeTheFocusAndTheHistory)
{
    runProgram([](HWND) {
        // Bottom spans frames 0 to 500 on layer 0 and top spans 50 to 150 on layer 2, so both lie
        // under cursor frame 60.
        const auto bottom = place(0, 0, 500);
        const auto top = place(2, 50, 150);
        edit().getFocus().setCursorFrame(100);
        RealInput::pressKeys({}, VK_OEM_4);
        edit().getFocus().setCursorFrame(50);
        RealInput::pressKeys({}, VK_OEM_6);
        // The range keys, pressed at cursor frames 100 and then 50, leave the range at 0 to 50.
        EXPECT_EQ(scene().editState.rangeStart, 0);
        EXPECT_EQ(scene().editState.rangeEnd, 50);

        edit().getFocus().setCursorFrame(60);
        edit().getFocus().setFocusObject(bottom);
        // At frame 60, Tab moves the focus from bottom to top and back again, between the two
        // objects under the cursor.
        RealInput::pressKeys({}, VK_TAB);
        EXPECT_EQ(scene().editState.focusObject, top);
        RealInput::pressKeys({}, VK_TAB);
        EXPECT_EQ(scene().editState.focusObject, bottom);
        // '.' on the layer's last object changes nothing.
        RealInput::pressKeys({}, VK_OEM_PERIOD);
        EXPECT_EQ(scene().editState.focusObject, bottom);
        EXPECT_EQ(scene().editState.cursorFrame, 60);

        // Four steps: three undone, one redone.
        for (int frame : {100, 200, 300, 400}) {
            // Each 'P' adds a point to the focused bottom object at the cursor, four points in
            // all.
            edit().getFocus().setCursorFrame(frame);
            RealInput::pressKeys({}, 'P');
        }
        const Undo::UndoHistory& history = *System::Singleton<Undo::UndoService>::get().getHistory();
        ASSERT_EQ(bottom->points.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            // Three Ctrl+Z presses leave one point, and one Ctrl+Shift+Z redoes a step, giving two
            // points and two undone steps.
            RealInput::pressKeys({VK_CONTROL}, 'Z');
        }
        RealInput::pressKeys({VK_CONTROL, VK_SHIFT}, 'Z');
        EXPECT_EQ(history.undoneCount, 2);
        EXPECT_EQ(bottom->points.size(), 2u);
    });
}

TEST(RealInputMenuBar, OpenedMenusGreyByTheirPredicates)
{
    runProgram([](HWND) {
        const auto object = place(0, 0, 100);
        // The greying is refreshed explicitly after each state change, before the captions are
        // read.
        window().updateMenuState();
        EXPECT_TRUE(greyed(L"オブジェクトをコピー")) << "no target";
        EXPECT_TRUE(greyed(L"オブジェクトを貼り付け"));
        EXPECT_TRUE(greyed(L"フレーム範囲選択を解除"));
        EXPECT_TRUE(greyed(L"元に戻す"));

        // Selecting the object and putting the cursor inside it enables the single-object
        // commands, while grouping still needs more than one object.
        scene().editState.selection.addObject(object, scene());
        edit().getFocus().setCursorFrame(50);
        window().updateMenuState();
        EXPECT_FALSE(greyed(L"オブジェクトをコピー"));
        EXPECT_FALSE(greyed(L"オブジェクトを分割"));
        EXPECT_FALSE(greyed(L"オブジェクトの中間点を追加"));
        EXPECT_TRUE(greyed(L"オブジェクトの中間点を削除")) << "no point at the cursor";
        EXPECT_TRUE(greyed(L"オブジェクトのグループ化")) << "one object";
        EXPECT_TRUE(greyed(L"オブジェクトのグループ解除"));
        EXPECT_TRUE(greyed(L"オブジェクトを切り出し")) << "no range";

        // Adding a point at frame 50 also creates an undo step, which is why undo stops being
        // greyed.
        choose(L"オブジェクトの中間点を追加");
        edit().getFocus().setCursorFrame(0);
        window().updateMenuState();
        EXPECT_TRUE(greyed(L"オブジェクトの中間点を削除")) << "the object's own start";
        EXPECT_FALSE(greyed(L"元に戻す"));
        // Back at frame 50 the cursor sits on the new point, so deleting a point becomes
        // available.
        edit().getFocus().setCursorFrame(50);
        window().updateMenuState();
        EXPECT_FALSE(greyed(L"オブジェクトの中間点を削除"));
    });
}

TEST(RealInputMenuBar, FileKeysAndListsOpenProjects)
{
    runProgram([](HWND) {
        // A project on disk, opened with Ctrl+O through the open dialog.
        place(3, 0, 30);
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring path = std::wstring(temp) + L"menu-open-test.svp2";
        // Saving leaves the project unmodified, so Ctrl+N then asks no discard question, as
        // checked below.
        ASSERT_TRUE(edit().getProjectCommands().saveProject(path, false));
        std::wstring sceneDialog;
        {
            // The new project's scene settings.
            DialogDriver driver({[&](HWND dialog) {
                wchar_t text[128]{};
                ::GetWindowTextW(dialog, text, 128);
                sceneDialog = text;
                DialogDriver::command(dialog, Dialog::DialogTemplate::okId);
            }});
            RealInput::pressKeys({VK_CONTROL}, 'N');
        }
        EXPECT_FALSE(sceneDialog.empty());
        EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty()) << "saved: no discard question";
        // The new project no longer has the object that was placed on layer 3.
        EXPECT_EQ(scene().getLayer(3).objects.size(), 0u);

        // Ctrl+S on the untitled project asks where to save it; the file reloads equal.
        place(5, 10, 20);
        const std::wstring saved = std::wstring(temp) + L"menu-save-test.svp2";
        std::filesystem::remove(saved);
        {
            DialogDriver driver({[&](HWND dialog) {
                // The file dialog's name box is looked up under two control ids, and the second is
                // tried when the first is absent.
                HWND name = DialogDriver::findChild(dialog, 0x47c);
                if (!name) {
                    name = DialogDriver::findChild(dialog, 0x480);
                }
                ASSERT_NE(name, nullptr);
                ::SetWindowTextW(name, saved.c_str());
                DialogDriver::command(dialog, IDOK);
            }});
            RealInput::pressKeys({VK_CONTROL}, 'S');
            // Messages are pumped for a while before the saved path is read.
            RealInput::pump(200);
        }
        EXPECT_EQ(edit().getProject().path, saved);
        ASSERT_TRUE(std::filesystem::exists(saved));
        // Reloading the saved file must bring back the layer 5 object spanning frames 10 to 20.
        ASSERT_TRUE(edit().getProjectCommands().loadProject(saved));
        ASSERT_EQ(scene().getLayer(5).objects.size(), 1u);
        EXPECT_EQ(scene().getLayer(5).objects[0]->start, 10);
        EXPECT_EQ(scene().getLayer(5).objects[0]->end, 20);
        std::filesystem::remove(saved);

        // The output submenu holds one item per writer, in registration order.
        const auto& writers = System::Singleton<Plugin::OutputService>::get().getPlugins();
        ASSERT_FALSE(writers.empty());
        // Each output plugin's name must appear as an item somewhere in the menu bar.
        for (const auto& writer : writers) {
            EXPECT_NE(findCommand(window().getMenuBar(), writer->getName()), 0)
                << std::string(writer->getName().begin(), writer->getName().end());
        }

        {
            DialogDriver driver({[&](HWND dialog) {
                HWND name = DialogDriver::findChild(dialog, 0x47c);
                if (!name) {
                    name = DialogDriver::findChild(dialog, 0x480);
                }
                ASSERT_NE(name, nullptr);
                ::SetWindowTextW(name, path.c_str());
                DialogDriver::command(dialog, IDOK);
            }});
            // Ctrl+O opens the project saved earlier, and its layer 3 object comes back.
            RealInput::pressKeys({VK_CONTROL}, 'O');
            RealInput::pump(200);
        }
        EXPECT_EQ(scene().getLayer(3).objects.size(), 1u);
        EXPECT_EQ(edit().getProject().path, path);

        // A recent entry whose file is gone: the error, and the project stays.
        const std::wstring gone = std::wstring(temp) + L"menu-gone-test.svp2";
        edit().getSessionFiles().getProjectHistory().addFile(gone);
        window().updateMenuState();
        // Recent files are listed with an accelerator prefix, &1 for the newest entry.
        choose((L"&1 " + gone).c_str());
        const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The missing file yields exactly one message box, and the open project and its path stay
        // as they were.
        EXPECT_NE(boxes[0].text.find(L"指定のファイルが存在しません"), std::wstring::npos);
        EXPECT_EQ(scene().getLayer(3).objects.size(), 1u);
        EXPECT_EQ(edit().getProject().path, path);
        std::filesystem::remove(path);
    });
}

TEST(RealInputMenuBar, SettingsItemsOpenTheirDialogs)
{
    runProgram([](HWND) {
        // Each settings item must open a dialog whose title is the item's own caption; the dialog
        // is then cancelled.
        for (const wchar_t* caption :
             {L"ショートカットキーの設定", L"オブジェクト追加メニューの設定", L"トラックバー移動メニューの設定",
              L"時間制御メニューの設定", L"プリセット色メニューの設定", L"フォントメニューの設定",
              L"入力プラグインの設定", L"キャッシュサイズの設定", L"ファイル出力の設定", L"共通操作の設定",
              L"画面の設定", L"ログの設定", L"言語の設定"}) {
            std::wstring title;
            DialogDriver driver({[&](HWND dialog) {
                wchar_t text[128]{};
                ::GetWindowTextW(dialog, text, 128);
                title = text;
                DialogDriver::command(dialog, IDCANCEL);
            }});
            choose(caption);
            EXPECT_EQ(title, caption);
        }

        // The backup dialog cuts a history of ten to three, newest kept.
        auto& history = edit().getSessionFiles().getProjectHistory();
        // The ten files are added in order p0 to p9, which makes p9 the newest.
        for (int i = 0; i < 10; ++i) {
            history.addFile(L"C:\\projects\\p" + std::to_wstring(i) + L".svp2");
        }
        {
            DialogDriver driver({[](HWND dialog) {
                const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
                // The backup dialog has three edit boxes, and writing 3 into the third sets the
                // limit, as the checks below show.
                ASSERT_EQ(edits.size(), 3u);
                ::SetWindowTextW(edits[2], L"3");
                DialogDriver::command(dialog, Dialog::DialogTemplate::okId);
            }});
            choose(L"バックアップ履歴の設定");
        }
        EXPECT_EQ(history.getFileList(), (std::vector<std::wstring>{L"C:\\projects\\p9.svp2", L"C:\\projects\\p8.svp2",
                                                                    L"C:\\projects\\p7.svp2"}));
        EXPECT_EQ(edit().settings.historyFileMax, 3);
    });
}

namespace {

// What the Other menu hands to the shell: verb, file, parameters.
struct ShellRecorder : Menu::ShellLauncher {
    // Records each request instead of passing it to the shell, so the test can inspect the verb,
    // file and parameters.
    void execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters) override
    {
        calls.push_back({verb, file, parameters});
    }
    std::vector<std::array<std::wstring, 3>> calls;
};

} // namespace

TEST(RealInputMenuBar, OtherMenuOpensQuotedFoldersTheSiteTheListsAndTheVersion)
{
    auto owned = std::make_unique<ShellRecorder>();
    ShellRecorder& shell = *owned;
    // The recorder replaces the shell launcher through its seam for this test and is reached
    // through the reference taken before the move.
    const System::SeamInstall<std::unique_ptr<Menu::ShellLauncher>> launcher(Menu::ShellLauncher::seam(),
                                                                             std::move(owned));
    runProgram([&shell](HWND) {
        choose(L"スクリプトフォルダ");
        ASSERT_EQ(shell.calls.size(), 1u);
        const std::wstring& opened = shell.calls[0][2];
        EXPECT_EQ(shell.calls[0][0], L"open");
        EXPECT_EQ(shell.calls[0][1], L"explorer.exe");
        EXPECT_EQ(opened.front(), L'"');
        EXPECT_EQ(opened.back(), L'"');
        EXPECT_EQ(opened.substr(opened.size() - 9), L"\\Script\\\"") << std::string(opened.begin(), opened.end());

        // The web site submenu holds one item, the site's title; it opens the address itself.
        const HMENU bar = window().getMenuBar();
        HMENU site = nullptr;
        // Searches every top-level menu for the item with the site caption and stops once its
        // submenu is found.
        for (int top = 0; top < ::GetMenuItemCount(bar) && site == nullptr; ++top) {
            const HMENU menu = ::GetSubMenu(bar, top);
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                if (WindowTest::itemText(menu, i) == L"ウェブサイト") {
                    site = ::GetSubMenu(menu, i);
                }
            }
        }
        ASSERT_NE(site, nullptr);
        ASSERT_EQ(::GetMenuItemCount(site), 1);
        EXPECT_EQ(WindowTest::itemText(site, 0), L"Sorvel Layrix2 Web Site");
        choose(L"Sorvel Layrix2 Web Site");
        ASSERT_EQ(shell.calls.size(), 2u);
        // The site item opens the address directly, with an empty parameter string.
        EXPECT_EQ(shell.calls[1], (std::array<std::wstring, 3>{L"open", L"https://sorvel-layrix2.example/", L""}));

        std::vector<std::wstring> rows;
        {
            DialogDriver driver({[&](HWND dialog) {
                // Reads column 1 of every row in the first list view of the dialog.
                const HWND list = DialogDriver::findChildren(dialog, L"SysListView32").at(0);
                const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    wchar_t text[256]{};
                    LVITEMW item{};
                    item.iSubItem = 1;
                    item.pszText = text;
                    item.cchTextMax = 256;
                    ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
                    rows.emplace_back(text);
                }
                DialogDriver::command(dialog, Dialog::DialogTemplate::okId);
            }});
            choose(L"プラグイン情報");
        }
        // The built-in readers that have an information text.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), L"入力プラグイン");

        choose(L"バージョン情報");
        const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Sorvel Layrix2");
        // rfind at position 0 checks that the text starts with the name and version prefix.
        EXPECT_EQ(boxes[0].text.rfind(L"Sorvel Layrix2  2.", 0), 0u);
        EXPECT_EQ(boxes[0].type & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
    });
}

TEST(RealInputMenuBar, TheFrameImageCopyPutsTheRenderedFrameOnTheClipboard)
{
    runProgram([](HWND) {
        for (const int bits : {24, 32}) {
            // Emptying the clipboard first ensures that a DIB found later comes from this copy.
            if (::OpenClipboard(nullptr)) {
                ::EmptyClipboard();
                ::CloseClipboard();
            }
            choose(bits == 24 ? L"クリップボードにイメージをコピー" : L"クリップボードにイメージをコピー(背景透過)");
            // Waits for the rendered image through up to 200 pumps of 20 ms each.
            for (int i = 0; i < 200 && !::IsClipboardFormatAvailable(CF_DIB); ++i) {
                RealInput::pump(20);
            }
            ASSERT_TRUE(::IsClipboardFormatAvailable(CF_DIB));
            ASSERT_TRUE(::OpenClipboard(nullptr));
            const HANDLE data = ::GetClipboardData(CF_DIB);
            ASSERT_NE(data, nullptr);
            // The DIB starts with its header, whose size must match the scene and whose bit count
            // must match the chosen item.
            const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(data));
            EXPECT_EQ(header->biWidth, scene().videoWidth);
            EXPECT_EQ(header->biHeight, scene().videoHeight);
            EXPECT_EQ(header->biBitCount, bits);
            // An empty scene renders black (and transparent).
            const auto* pixels = reinterpret_cast<const uint8_t*>(header + 1);
            EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 0);
            ::GlobalUnlock(data);
            ::CloseClipboard();
        }
    });
}

} // namespace
