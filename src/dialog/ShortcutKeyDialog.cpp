/*
 * Shows the shortcut table and applies its edits. Each ShortcutItem row keeps a pending code and
 * its key text apart from the Shortcut entry it points to. Cell edits and the restore actions
 * change only these pending values. After a confirmed create, show copies the differing codes into
 * the entries and saves the file. The key column's editor is a DialogItemKeyCode, which the edit
 * hooks cast to.
 */
#include "dialog/ShortcutKeyDialog.h"

#include "dialog/DialogItemKeyCode.h"
#include "system/Singleton.h"
#include "window/ShortcutService.h"

namespace Dialog {

// The key text is cached from the code so that getText can hand out a pointer into a string the
// row owns; setCode keeps the two in step.
ShortcutKeyDialog::ShortcutItem::ShortcutItem(Window::Shortcut& entry)
    : entry(&entry), keyText(Window::Shortcut::getCodeName(entry.code)), code(entry.code)
{
}

// The returned pointer stays valid until the row's text changes through the next setCode.
const wchar_t* ShortcutKeyDialog::ShortcutItem::getText(int column)
{
    switch (column) {
    case 0:
        return entry->name.c_str();
    case 1:
        return keyText.c_str();
    default:
        return L"";
    }
}

void ShortcutKeyDialog::ShortcutItem::beginEdit(int column, DialogItem* editor)
{
    // The cast holds because show gives only column 1 an editor, and that editor is a
    // DialogItemKeyCode.
    if (column == 1) {
        static_cast<DialogItemKeyCode*>(editor)->code = code;
    }
}

void ShortcutKeyDialog::ShortcutItem::endEdit(int column, DialogItem* editor)
{
    if (column == 1) {
        setCode(static_cast<DialogItemKeyCode*>(editor)->code);
    }
}

void ShortcutKeyDialog::ShortcutItem::setCode(int32_t newCode)
{
    code = newCode;
    keyText = Window::Shortcut::getCodeName(code);
}

// This throws rather than returning null because it serves as the constructor's default argument,
// which binds a reference.
Window::ShortcutService& ShortcutKeyDialog::getShortcuts()
{
    auto* service = System::Singleton<Window::ShortcutService>::find();
    if (service == nullptr) {
        throw System::Exception::fromMessage("Dialog::ShortcutKeyDialog::getShortcuts", "service not running.");
    }
    return *service;
}

bool ShortcutKeyDialog::show()
{
    // list_ is set before the context menu lambdas are added; both read it when they run.
    list_ = addItem(std::make_unique<ItemList>(600, false));
    list_->addColumn(L"操作", 400);
    list_->addColumn(L"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(L"", 0));
    for (Window::Shortcut& entry : shortcuts_.getEntries()) {
        list_->addRow(std::make_unique<ShortcutItem>(entry));
    }
    list_->contextMenu.insertItem(L"ショートカットキーを標準に戻す", [this] { restoreDefault(); });
    list_->contextMenu.insertSeparator();
    list_->contextMenu.insertItem(L"全てのショートカットキーを標準に戻す", [this] { restoreAllDefaults(); });

    if (!create(600, nullptr)) {
        return false;
    }
    // Only rows whose pending code differs touch their entry and menu text. The file is saved even
    // when nothing changed.
    for (ShortcutItem* row : list_->getItemList()) {
        if (row->code != row->entry->code) {
            row->entry->code = row->code;
            Window::ShortcutService::updateMenuText(*row->entry);
        }
    }
    // Lines of commands not registered in this run stay in the file.
    shortcuts_.saveFile();
    return true;
}

void ShortcutKeyDialog::restoreDefault()
{
    // contextRow can be null, and then nothing is restored.
    if (auto* row = static_cast<ShortcutItem*>(list_->contextRow)) {
        row->setCode(row->entry->defaultCode);
        list_->update();
    }
}

void ShortcutKeyDialog::restoreAllDefaults()
{
    for (ShortcutItem* row : list_->getItemList()) {
        // Only the pending codes change, so Cancel still leaves every entry as it was.
        row->setCode(row->entry->defaultCode);
    }
    list_->update();
}

} // namespace Dialog
