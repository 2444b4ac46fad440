/*
 * Builds the 設定 menu with one item per settings dialog. Each dialog is created on the stack when
 * its item runs, titled with that item's caption, and shown. The add helper takes a plain function
 * pointer that receives the title, so the dialog templates and the cache-size dialog, which also
 * needs the playback configuration, share one path.
 */
#include "menu/SettingMenu.h"

#include "dialog/CacheSizeDialog.h"
#include "dialog/InputPluginDialog.h"
#include "dialog/MenuDefineDialog.h"
#include "dialog/SettingDialogs.h"
#include "dialog/ShortcutKeyDialog.h"
#include "render/PlaybackService.h"
#include "window/WindowService.h"

namespace Menu {

namespace {

// The dialog is titled by its item's caption.
template <class Dialog> void showDialog(const wchar_t* title)
{
    Dialog dialog(title);
    dialog.show();
}

// The look-ahead row edits the playback service's own settings.
void showCacheSizeDialog(const wchar_t* title)
{
    // The playback service must exist here, since get() is used rather than find().
    Dialog::CacheSizeDialog dialog(title, System::Singleton<Render::PlaybackService>::get().getConfig());
    dialog.show();
}

} // namespace

void SettingMenu::showBackupSetting()
{
    // Uses the same caption as the menu item, so the dialog has the same title whichever way it is
    // opened.
    showDialog<Dialog::BackupDialog>(L"バックアップ履歴の設定");
}

void SettingMenu::createMenu()
{
    Window::WindowMenu& top = window_.settingMenu;
    // caption and show are captured by value, and the captions are string literals, so the
    // pointers outlive the menu. Every item is registered with code 0, so none has a default key.
    const auto add = [&](const wchar_t* caption, void (*show)(const wchar_t*)) {
        const Window::MenuItem item = top.insertItem(caption, [caption, show] { show(caption); });
        window_.registerShortcut({item, &top}, 0);
    };
    add(L"ショートカットキーの設定", showDialog<Dialog::ShortcutKeyDialog>);
    add(L"オブジェクト追加メニューの設定", showDialog<Dialog::EffectMenuDialog>);
    add(L"トラックバー移動メニューの設定", showDialog<Dialog::MovementMenuDialog>);
    add(L"時間制御メニューの設定", showDialog<Dialog::MovementParamsMenuDialog>);
    add(L"プリセット色メニューの設定", showDialog<Dialog::PresetColorMenuDialog>);
    add(L"フォントメニューの設定", showDialog<Dialog::FontMenuDialog>);
    add(L"入力プラグインの設定", showDialog<Dialog::InputPluginDialog>);
    add(L"バックアップ履歴の設定", showDialog<Dialog::BackupDialog>);
    add(L"キャッシュサイズの設定", showCacheSizeDialog);
    add(L"ファイル出力の設定", showDialog<Dialog::OutputFileSettingDialog>);
    add(L"共通操作の設定", showDialog<Dialog::GeneralSettingDialog>);
    add(L"画面の設定", showDialog<Dialog::DislpaySettingDialog>);
    add(L"ログの設定", showDialog<Dialog::LogSettingDialog>);
    add(L"言語の設定", showDialog<Dialog::LanguageDialog>);
}

} // namespace Menu
