/*
 * Builds the その他 menu. The plug-in and script items each gather rows from whichever services are
 * registered and show them in a two-column list dialog. Each folder item expands a path variable
 * when it runs and opens that folder in explorer.exe through ShellLauncher. The last two items
 * open the product site and a version box. Kind labels go through the dialog translation table
 * when translation is active, so the rows follow the chosen language. A service that is not
 * registered adds no rows.
 */
#include "menu/EtcMenu.h"

#include "dialog/ListViewDialog.h"
#include "dialog/MessageBoxHook.h"
#include "effect/EffectService.h"
#include "menu/ShellLauncher.h"
#include "plugin/filter/FilterPlugin.h"
#include "plugin/filter/FilterPluginService.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/ScriptModuleService.h"
#include "plugin/output/OutputPlugin.h"
#include "plugin/output/OutputService.h"
#include "system/FileName.h"
#include "system/Product.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/WindowService.h"

namespace Menu {

namespace {

// When no translation service is registered or translation is inactive, the Japanese source text
// is returned unchanged.
std::wstring dialogText(const wchar_t* text)
{
    auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (!translate || !Translate::TranslateService::isActive()) {
        return text;
    }
    return Translate::TranslateService::findText(translate->dialog, text);
}

// Plugins is any range of pointer-like items with an information string. The kind text is
// translated once per call, not once per row, and entries with an empty information text are left
// out.
template <class Plugins> void addRows(std::vector<EtcMenu::Row>& rows, const Plugins& plugins, const wchar_t* kind)
{
    const std::wstring kindText = dialogText(kind);
    for (const auto& plugin : plugins) {
        if (!plugin->information.empty()) {
            rows.push_back({plugin->information, kindText});
        }
    }
}

// Rows whose cell count differs from the two columns are dropped, so every shown row fills exactly
// the first column and the kind column.
void showList(const wchar_t* title, const wchar_t* firstColumn, const std::vector<EtcMenu::Row>& rows)
{
    Dialog::ListViewDialog dialog(title);
    // The column widths 550 and 150 add up to the dialog size of 700.
    dialog.columns = {{firstColumn, 550}, {L"種別", 150}};
    dialog.size = 700;
    for (const EtcMenu::Row& row : rows) {
        if (row.size() == dialog.columns.size()) {
            dialog.rows.push_back(row);
        }
    }
    dialog.show();
}

} // namespace

std::vector<EtcMenu::Row> EtcMenu::getPluginRows()
{
    std::vector<Row> rows;
    if (auto* input = System::Singleton<Plugin::InputService>::find()) {
        addRows(rows, input->getPluginList(), L"入力プラグイン");
    }
    // Output plug-ins expose getInformation() instead of an information field, so they cannot go
    // through addRows.
    if (auto* outputs = System::Singleton<Plugin::OutputService>::find()) {
        const std::wstring kind = dialogText(L"出力プラグイン");
        for (const auto& plugin : outputs->getPlugins()) {
            if (!plugin->getInformation().empty()) {
                rows.push_back({plugin->getInformation(), kind});
            }
        }
    }
    if (auto* filters = System::Singleton<Plugin::FilterPluginService>::find()) {
        addRows(rows, filters->getPluginList(), L"フィルタプラグイン");
    }
    if (auto* modules = System::Singleton<Plugin::ScriptModuleService>::find()) {
        addRows(rows, modules->getModuleList(), L"スクリプトモジュール");
    }
    return rows;
}

void EtcMenu::showPluginInfo()
{
    showList(L"プラグイン情報", L"プラグイン", getPluginRows());
}

void EtcMenu::showScriptInfo()
{
    auto* effects = System::Singleton<Effect::EffectService>::find();
    // Without an effect service the dialog still opens, with no rows.
    showList(L"スクリプト情報", L"スクリプト情報", effects ? effects->getScriptList() : std::vector<Row>{});
}

std::wstring EtcMenu::getFolderParameter(const wchar_t* variable)
{
    // A trailing backslash is appended before expansion and the whole path is wrapped in double
    // quotes, so a folder path containing spaces reaches explorer.exe as one argument. For
    // example, "%Script%" becomes the quoted expanded folder ending in a backslash.
    return L"\"" + System::FileName::makeExpandedPath(std::wstring(variable) + L"\\") + L"\"";
}

void EtcMenu::createMenu()
{
    Window::WindowMenu& top = window_.etcMenu;
    top.insertItem(L"プラグイン情報", showPluginInfo);
    top.insertItem(L"スクリプト情報", showScriptInfo);
    top.insertSeparator();
    {
        Window::BaseMenu folders(top, L"アプリケーションデータ");
        // Each entry pairs a caption with the path variable that the item expands when it runs, so
        // the folder is resolved at click time, not when the menu is built.
        static constexpr struct {
            const wchar_t* caption;
            const wchar_t* variable;
        } entries[] = {
            {L"アプリケーションデータフォルダ", L"%AppData%"},
            {L"スクリプトフォルダ", L"%Script%"},
            {L"プラグインフォルダ", L"%Plugin%"},
            {L"図形ファイルフォルダ", L"%Figure%"},
            {L"遷移画像ファイルフォルダ", L"%Transition%"},
            {L"エイリアスファイルフォルダ", L"%Alias%"},
            {L"初期値・プリセットフォルダ", L"%Default%"},
            {L"バックアップファイルフォルダ", L"%Backup%"},
            {L"ログファイルフォルダ", L"%Log%"},
            {L"言語ファイルフォルダ", L"%Language%"},
        };
        for (const auto& entry : entries) {
            folders.insertItem(entry.caption, [variable = entry.variable] {
                ShellLauncher::get().execute(L"open", L"explorer.exe", getFolderParameter(variable));
            });
        }
    }
    {
        Window::BaseMenu site(top, L"ウェブサイト");
        // The empty parameter string makes ShellLauncher pass no argument list with the address.
        site.insertItem(System::productSiteTitle,
                        [] { ShellLauncher::get().execute(L"open", System::productSiteAddress, L""); });
    }
    top.insertSeparator();
    top.insertItem(L"バージョン情報", [] {
        // The version text is the title, two spaces, the version, two spaces, "By" and the author.
        const std::wstring text =
            std::wstring(System::productTitle) + L"  " + System::productVersion + L"  By " + System::productAuthor;
        Dialog::showModalBox(text, System::productTitle, MB_ICONINFORMATION | MB_OK);
    });
}

} // namespace Menu
