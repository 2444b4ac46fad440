/*
 * Builds and reads the drop-down items. Editable combo boxes store whatever text is typed, and two
 * subclasses add a name check or a folder-label check after the base submit. The fixed list stores
 * a selected index into its untranslated choices and translates them only for display, so
 * selectString and getSelectedString compare against the stored text. On update the editable box
 * refills its list from the choice provider when one is set.
 */
#include "dialog/DialogItemComboBox.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogValidation.h"

#include <algorithm>

namespace Dialog {

void DialogItemComboBox::create(HWND parent, int x, int y, int width, int height)
{
    // The text and choices below fill this control; the choices only populate the drop-down and
    // never limit what can be typed.
    control = createControl(parent, L"ComboBox", WS_BORDER | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWN, nullptr, 0, x,
                            y, width, height);
    installInputHook();
    ::SetWindowTextW(control, text.c_str());
    for (const std::wstring& choice : choices) {
        ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
    }
}

bool DialogItemComboBox::submit()
{
    std::wstring typed = getControlText(control);
    // An empty text passes when the field is not required. A required empty field shows a tooltip,
    // keeps the dialog open and leaves text unchanged.
    if (typed.empty() && required) {
        showToolTipUnderWindow(control, L"必須項目です");
        return false;
    }
    // The stored text changes only after the check above passes.
    text = std::move(typed);
    return true;
}

void DialogItemComboBox::update()
{
    // Without a provider the list keeps the choices added at create. With one, the vector is
    // refilled in place and CB_RESETCONTENT clears the old entries first so they are not listed
    // twice.
    if (choiceProvider) {
        choiceProvider(choices);
        ::SendMessageW(control, CB_RESETCONTENT, 0, 0);
        for (const std::wstring& choice : choices) {
            ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
        }
    }
    ::SetWindowTextW(control, text.c_str());
}

bool DialogItemNameComboBox::submit()
{
    // Short-circuit: the name check runs only after the base submit accepts the text and has
    // already stored it in text.
    return DialogItemComboBox::submit() && validateName(control, text);
}

bool DialogItemNameFolderComboBox::submit()
{
    if (!DialogItemComboBox::submit()) {
        return false;
    }
    // Each label result picks its own tooltip; only valid returns true.
    switch (Validation::checkFolderLabel(text)) {
    case Validation::LabelResult::valid:
        return true;
    case Validation::LabelResult::badFormat:
        showToolTipUnderWindow(control, L"フォーマットが正しくありません");
        return false;
    case Validation::LabelResult::forbiddenCharacter:
        showToolTipBelowWindow(control, L"使用できない文字が含まれています", L"  / :*? \"'<>|%=,.");
        return false;
    }
    // A result outside the three cases counts as invalid.
    return false;
}

void DialogItemListBox::create(HWND parent, int x, int y, int width, int height)
{
    control =
        createControl(parent, L"ComboBox", WS_BORDER | WS_TABSTOP | CBS_DROPDOWNLIST, nullptr, 0, x, y, width, height);
    installInputHook();
    for (const std::wstring& choice : choices) {
        // Translated for display only. The stored choice stays as added, so the index still maps
        // to the original text.
        const std::wstring shown = translateDialogText(choice.c_str());
        ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(selectedIndex), 0);
}

bool DialogItemListBox::submit()
{
    const LRESULT selection = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
    // CB_ERR means nothing is selected; selectedIndex then keeps its previous value.
    if (selection != CB_ERR) {
        selectedIndex = static_cast<int>(selection);
    }
    return true;
}

void DialogItemListBox::selectString(const std::wstring& text)
{
    // std::find gives the first match, so duplicate choices resolve to the lowest index. Only
    // selectedIndex changes, and the control shows it at the next create.
    const auto found = std::find(choices.begin(), choices.end(), text);
    if (found != choices.end()) {
        selectedIndex = static_cast<int>(found - choices.begin());
    }
}

std::wstring DialogItemListBox::getSelectedString() const
{
    // The bounds check covers -1 and indexes past the end: selectedIndex 3 with two choices gives
    // an empty string.
    return selectedIndex >= 0 && static_cast<size_t>(selectedIndex) < choices.size() ? choices[selectedIndex]
                                                                                     : std::wstring();
}

} // namespace Dialog
