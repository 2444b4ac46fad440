/*
 * Builds the trust question as a column of static texts around the file name, headed by a warning
 * icon and ended by a trust-or-refuse button pair, and returns the dialog's result.
 */
#include "dialog/ConfirmTrustModule.h"

#include "dialog/DialogItemStatic.h"

#include <memory>

namespace Dialog {

ConfirmTrustModule::ConfirmTrustModule() : DialogTemplate(L"スクリプト・プラグインの追加") {}

bool ConfirmTrustModule::show(const std::wstring& text)
{
    DialogItemStatic* const warning = addItemStatic(L"下記のプラグインまたはスクリプトのファイルが追加されています");
    warning->icon = ::LoadIconW(nullptr, IDI_WARNING);
    addItemMargin(4);
    DialogItemStatic* const file = addItemStatic(text);
    // A file name may hold "&".
    file->style = WS_BORDER | SS_NOPREFIX;
    file->bold = true;
    addItemMargin(8);
    addItemStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
    addItemStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
    addItemStatic(L"※使用しない場合はファイルを削除してください");
    addItemMargin(8);
    addItem(std::make_unique<DialogItemConfirmButton>(L"このプラグイン・スクリプトを信頼して使用する", L"使用しない"));
    buttonMode = ButtonMode::confirmation;
    return create(0, nullptr);
}

bool ConfirmTrustModule::ask(const std::wstring& text)
{
    // A fresh dialog for each question, since show adds all its items every time it runs.
    ConfirmTrustModule dialog;
    return dialog.show(text);
}

} // namespace Dialog
