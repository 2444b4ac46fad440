/*
 * Builds the ファイル menu on top of the edit service's project commands and session histories. Fixed
 * items go through a local helper that also registers each item with the window service under a
 * default shortcut code. The recent, backup and output submenus are item lists: a callback
 * supplies their texts when the list is filled, and a second callback runs an item by its index.
 * Both exit items post WM_CLOSE to the main window, so closing goes through the window's normal
 * close handling after the current command returns.
 */
#include "menu/FileMenu.h"

#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "plugin/output/OutputPlugin.h"
#include "plugin/output/OutputService.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <vector>

namespace Menu {

namespace {

// Number of item slots given to each history submenu.
constexpr int historyItemCount = 100;
// The array's own terminator is the empty entry that ends the filter.
constexpr wchar_t projectFilter[] = L"ProjectFile (*.svp2)\0*.svp2\0AllFile (*.*)\0*.*\0";

Edit::EditService& edit()
{
    return System::Singleton<Edit::EditService>::get();
}

// Gives the item list one text per history path, in the history's own order, so an item's index
// selects the same entry through getFile.
std::vector<const wchar_t*> historyTexts(const Edit::FileHistory& history)
{
    std::vector<const wchar_t*> texts;
    for (const std::wstring& path : history.getFileList()) {
        texts.push_back(path.c_str());
    }
    return texts;
}

} // namespace

void FileMenu::openProject()
{
    // If the user cancels the discard prompt, the method stops before the file dialog opens.
    if (!edit().getProjectCommands().confirmDiscardProject()) {
        return;
    }
    // The dialog starts from the current project path and writes the chosen file back into path.
    std::wstring path = edit().getProject().path;
    // Passing an explicit length keeps the embedded null separators, which a plain C-string
    // constructor would cut at the first one. Dropping the last array element lets the string's
    // own terminator close the list.
    if (!Dialog::showOpenFileDialog(path, std::wstring(projectFilter, std::size(projectFilter) - 1))) {
        return;
    }
    edit().getProjectCommands().loadProject(path);
}

void FileMenu::openBackup(const std::wstring& path)
{
    edit().getProjectCommands().loadProject(path, {.askDiscard = true, .adoptPath = false});
}

void FileMenu::createMenu()
{
    Window::WindowMenu& menu = window_.fileMenu;
    // Every item made through add is registered as a shortcut target, including those with code 0.
    const auto add = [&](Window::BaseMenu& parent, const wchar_t* caption, std::function<void()> action, int code) {
        const Window::MenuItem item = parent.insertItem(caption, std::move(action));
        window_.registerShortcut({item, &menu}, code);
    };
    // The exit lambdas capture this handle by value, so they use the main window that existed when
    // the menu was built.
    const HWND main = window_.getMainWindow();
    add(
        menu, L"プロジェクトを新規作成", [] { edit().getProjectCommands().createProject(); }, 0x404E);
    add(
        menu, L"プロジェクトを開く", [] { openProject(); }, 0x404F);
    Window::BaseMenu recent(menu, L"最近使ったプロジェクト");
    window_.addItemList(
        recent, historyItemCount,
        [](int index) {
            // askDiscard makes the load ask before it replaces a modified project.
            edit().getProjectCommands().loadProject(edit().getSessionFiles().getProjectHistory().getFile(index),
                                                    {.askDiscard = true});
        },
        [] { return historyTexts(edit().getSessionFiles().getProjectHistory()); });
    Window::BaseMenu backups(menu, L"バックアップしたプロジェクト");
    window_.addItemList(
        backups, historyItemCount,
        [](int index) { openBackup(edit().getSessionFiles().getBackupHistory().getFile(index)); },
        [] { return historyTexts(edit().getSessionFiles().getBackupHistory()); });
    menu.insertSeparator();
    add(
        menu, L"プロジェクトを保存", [] { edit().getProjectCommands().saveCurrentProject(); }, 0x4053);
    add(
        menu, L"プロジェクトを別名で保存", [] { edit().getProjectCommands().saveProjectAs(); }, 0x6053);
    menu.insertSeparator();
    {
        // Fixed once built: one registered command per output plug-in, in registration order.
        Window::BaseMenu output(menu, L"ファイル出力");
        auto* service = System::Singleton<Plugin::OutputService>::find();
        // The item count is read once, here. With no output service the submenu has no items. A
        // rebuild after a language change counts the plug-ins again.
        const int count = service ? static_cast<int>(service->getPlugins().size()) : 0;
        Window::WindowMenu::ItemList* list = window_.addItemList(
            output, count,
            [](int index) {
                if (auto* outputs = System::Singleton<Plugin::OutputService>::find()) {
                    outputs->outputFile(index);
                }
            },
            [this] {
                // outputNames_ is a member because the returned pointers must outlive this lambda.
                // Each fill clears and refills it, which invalidates the pointers from the
                // previous fill.
                outputNames_.clear();
                if (auto* outputs = System::Singleton<Plugin::OutputService>::find()) {
                    for (const auto& plugin : outputs->getPlugins()) {
                        // Names are translated as menu text at fill time, so the current language
                        // applies.
                        outputNames_.push_back(Window::translateMenuText(plugin->getName()));
                    }
                }
                std::vector<const wchar_t*> texts;
                for (const std::wstring& name : outputNames_) {
                    texts.push_back(name.c_str());
                }
                return texts;
            });
        // Registers the output items as shortcut targets of the file menu, like the fixed items.
        list->registerShortcuts(menu);
    }
    menu.insertSeparator();
    add(
        menu, L"プロジェクトを保存して終了",
        [main] {
            // The save runs first, and WM_CLOSE is only posted, so the close is handled after this
            // command returns.
            edit().getProjectCommands().saveCurrentProject();
            ::PostMessageW(main, WM_CLOSE, 0, 0);
        },
        0);
    add(
        menu, L"終了", [main] { ::PostMessageW(main, WM_CLOSE, 0, 0); }, 0);
}

} // namespace Menu
