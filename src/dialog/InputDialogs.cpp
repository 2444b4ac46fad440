#include "dialog/InputDialogs.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"

#include <memory>

namespace Dialog {

bool InputStringDialog::show(std::wstring& text, bool required)
{
    DialogItemText* const item = addItemTextName(text, required);
    if (!create(0, nullptr)) {
        return false;
    }
    text = item->value;
    return true;
}

bool InputNumberDialog::show(const wchar_t* caption, double& value, double minimum, double maximum)
{
    DialogItemNumber* const item = addItemNumber(caption, value, minimum, maximum);
    if (!create(0, nullptr)) {
        return false;
    }
    value = item->value;
    return true;
}

bool InputNameLabelDialog::show(const wchar_t* caption, std::wstring& name, std::wstring& label,
                                const std::vector<std::wstring>& choices)
{
    DialogItemNameText* const nameItem = addItemNameText(caption, name);
    // A label is a menu path: the labels offered may nest with "\", so it takes the folder check.
    auto* const labelItem = addItem(std::make_unique<DialogItemNameFolderComboBox>(L"ラベル", label));
    labelItem->choices = choices;
    if (!create(0, nullptr)) {
        return false;
    }
    name = nameItem->value;
    label = labelItem->text;
    return true;
}

// The whole title is looked up again when shown; only its fixed part is a dialog text.
AliasDialog::AliasDialog(const std::wstring& word)
    : InputNameLabelDialog(nullptr), aliasTitle_(translateDialogText(L"エイリアスを作成") + L" - " + word)
{
    title = aliasTitle_.c_str();
}

} // namespace Dialog
