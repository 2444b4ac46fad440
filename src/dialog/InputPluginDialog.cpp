/*
 * Lets the user reorder the input plug-ins and edit the extensions each one claims, in a list view
 * with a context menu. Each row copies a plug-in's name and its comma-joined extensions, and edits
 * touch only the row until OK. On OK, the row order becomes each plug-in's priority and the row's
 * text becomes its extension list. Then, inside one update section, the caches filled through the
 * readers are cleared and media inputs are told to read again. The dialog does not open without
 * the input, edit and cache services.
 */
#include "dialog/InputPluginDialog.h"

#include "cache/CacheService.h"
#include "dialog/DialogItemText.h"
#include "edit/EditService.h"
#include "effect/input/InputMovieEffect.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "system/FileName.h"
#include "system/Singleton.h"

#include <cwctype>

namespace Dialog {

namespace {

// Column indexes follow the order in which show adds the columns.
constexpr int nameColumn = 0;
constexpr int extensionColumn = 1;

std::wstring joinExtensions(const std::vector<std::wstring>& list)
{
    std::wstring text;
    for (size_t i = 0; i < list.size(); ++i) {
        // {"avi","mp4"} gives "avi,mp4", which is then filtered to extension characters.
        text += (i ? L"," : L"") + list[i];
    }
    return InputPluginDialog::keepExtensionCharacters(text);
}

} // namespace

// One character of the class: a digit, a letter, a comma, an underscore or a hyphen.
const std::wregex InputPluginDialog::extensionCharacters(L"[0-9a-zA-Z,_-]");

std::wstring InputPluginDialog::keepExtensionCharacters(const std::wstring& text)
{
    std::wstring kept;
    for (const wchar_t c : text) {
        // Each character is matched alone, so dots, spaces and every other character are dropped;
        // ".avi, .MP4" becomes "avi,MP4".
        if (std::regex_match(std::wstring(1, c), extensionCharacters)) {
            kept += c;
        }
    }
    return kept;
}

InputPluginDialog::InputPluginItem::InputPluginItem(std::shared_ptr<Plugin::InputPlugin> reader)
    : nameText(reader->name), extensionText(joinExtensions(reader->getExtList())), plugin(std::move(reader))
{
}

const wchar_t* InputPluginDialog::InputPluginItem::getText(int column)
{
    switch (column) {
    case nameColumn:
        return nameText.c_str();
    case extensionColumn:
        return extensionText.c_str();
    default:
        // Any other column shows an empty text.
        return L"";
    }
}

void InputPluginDialog::InputPluginItem::beginEdit(int column, DialogItem* editor)
{
    if (column == extensionColumn) {
        // The extension column's editor starts with the row's current text.
        static_cast<DialogItemText*>(editor)->value = extensionText;
    }
}

void InputPluginDialog::InputPluginItem::endEdit(int column, DialogItem* editor)
{
    if (column != extensionColumn) {
        return;
    }
    // The edited text is filtered and then lower-cased: "MP4, .Avi" becomes "mp4,avi".
    std::wstring text = keepExtensionCharacters(static_cast<DialogItemText*>(editor)->value);
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    // Clearing the field restores the plug-in's standard extensions instead of leaving it with
    // none.
    if (text.empty()) {
        resetExtension();
    } else {
        extensionText = text;
    }
}

void InputPluginDialog::InputPluginItem::resetExtension()
{
    // The standard list comes from the plug-in's filter string, not from its current extension
    // list.
    extensionText = joinExtensions(System::FileName::getFilterExtensionList(plugin->filter.c_str()));
}

bool InputPluginDialog::show()
{
    Plugin::InputService* const input = System::Singleton<Plugin::InputService>::find();
    Edit::EditService* const edit = System::Singleton<Edit::EditService>::find();
    Cache::CacheService* const caches = System::Singleton<Cache::CacheService>::find();
    // A missing service is not reported; show just returns false.
    if (input == nullptr || edit == nullptr || caches == nullptr) {
        return false;
    }
    // No waveform computation reads through a reader while the user changes them.
    caches->getWaveformCache().finishLoads();
    auto* const list = addItem(std::make_unique<DialogItemListView<InputPluginItem>>(400, true));
    list->addColumn(L"プラグイン(優先順位)", 300);
    auto editor = std::make_unique<DialogItemText>(L"", L"");
    // Releasing Enter in the extension editor commits the edit in the list.
    editor->inputHook = [list](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_KEYUP && wParam == VK_RETURN) {
            list->finishEdit();
        }
        return false;
    };
    list->addColumn(L"拡張子", 400, std::move(editor));
    note = L"プラグイン項目の右クリックメニューから設定が出来ます";
    // Rows start in the service's current list order, which is later read back as the priorities.
    for (const std::shared_ptr<Plugin::InputPlugin>& plugin : input->getPluginList()) {
        list->addRow(std::make_unique<InputPluginItem>(plugin));
    }

    // Each entry acts on the row under the pointer when the menu opened, if any.
    const auto contextItem = [list] { return static_cast<InputPluginItem*>(list->contextRow); };
    Window::PopupMenu& menu = list->contextMenu;
    menu.insertItem(L"先頭に移動", [list] {
        if (list->contextRow != nullptr) {
            list->moveItem(list->getItemLine(list->contextRow), 0);
        }
    });
    menu.insertItem(L"最後に移動", [list] {
        if (list->contextRow != nullptr) {
            list->moveItem(list->getItemLine(list->contextRow), list->getLineCount() - 1);
        }
    });
    menu.insertSeparator();
    menu.insertItem(L"拡張子を標準に戻す", [list, contextItem] {
        if (InputPluginItem* const row = contextItem()) {
            row->resetExtension();
            list->update();
        }
    });
    menu.insertSeparator();
    const Window::MenuItem setting = menu.insertItem(L"プラグインの設定", [list, contextItem] {
        InputPluginItem* const row = contextItem();
        // The flag is checked again here, although contextCallback greys the entry for rows
        // without a setting.
        if (row != nullptr && row->plugin->flags.test(Plugin::InputPlugin::Flag::setting)) {
            row->plugin->showSetting(::GetParent(list->control));
        }
    });
    // Runs when the menu opens and greys the setting entry when there is no row or the row's
    // plug-in has no setting.
    list->contextCallback = [contextItem, setting] {
        const InputPluginItem* const row = contextItem();
        const bool hasSetting = row != nullptr && row->plugin->flags.test(Plugin::InputPlugin::Flag::setting);
        ::EnableMenuItem(setting.menu, static_cast<UINT>(setting.commandId),
                         MF_BYCOMMAND | (hasSetting ? MF_ENABLED : MF_GRAYED));
    };

    if (!create(700, nullptr)) {
        return false;
    }
    // Priority follows the shown order: the top row gets 0, the next 1, and so on.
    int priority = 0;
    for (InputPluginItem* row : list->getItemViewList()) {
        row->plugin->priority = priority++;
        // Every row's extensions are written, changed or not.
        row->plugin->setExtList(row->extensionText);
    }
    // The render workers read through the readers and the tables: they stay out while both change.
    Edit::UpdateSection section = edit->createUpdateSection();
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
    section.contentChanged = true;
    // Waveforms, images and audio cached through the old readers are all dropped, along with the
    // input service's file cache, before the extension table is rebuilt from the new lists.
    caches->getWaveformCache().clear();
    caches->getImageCache().clear();
    caches->getAudioCache().clear();
    input->clearFileCache();
    input->updateExtTypeList();
    // Every media input reads its file's information again through the new readers.
    Effect::InputMovieEffect::incrementMediaChangeCount();
    return true;
}

} // namespace Dialog
