/*
 * Creates one-line edit items and copies their text into value on submit. The subclasses first run
 * the base submit, which stores the text, and only then check the stored value, so a check never
 * sees text that failed the required test. The file item narrows its edit by the buttonWidth that
 * measure computed and puts a button with buttonId beside it.
 */
#include "dialog/DialogItemText.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogValidation.h"

namespace Dialog {

namespace {

constexpr DWORD editStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

} // namespace

void DialogItemText::create(HWND parent, int x, int y, int width, int height)
{
    control = createControl(parent, L"Edit", editStyle, nullptr, 0, x, y, width, height);
    installInputHook();
    update();
}

bool DialogItemText::submit()
{
    return submitText(control);
}

void DialogItemText::update()
{
    ::SetWindowTextW(control, value.c_str());
}

bool DialogItemText::submitText(HWND window)
{
    std::wstring text = getControlText(window);
    // A refused field keeps its previous value, because value is only replaced below.
    if (text.empty() && required) {
        showToolTipUnderWindow(window, L"必須項目です");
        return false;
    }
    value = std::move(text);
    return true;
}

bool DialogItemNameText::submit()
{
    return DialogItemText::submit() && validateName(control, value);
}

bool DialogItemMoveFrameText::submit()
{
    if (!DialogItemText::submit()) {
        return false;
    }
    // "30", "1.5" and "5f" pass; the field's own text is kept in value even when refused here.
    if (!Validation::isMoveAmount(value)) {
        showToolTipUnderWindow(control, L"値が不正です");
        return false;
    }
    return true;
}

void DialogItemFile::create(HWND parent, int x, int y, int width, int height)
{
    control = createControl(parent, L"Edit", editStyle, nullptr, 0, x, y, width - buttonWidth, height);
    ::SetWindowTextW(control, value.c_str());
    // Ids from 10000 up reach the matching extra button's action through the dialog's WM_COMMAND
    // handling.
    button = createControl(parent, L"Button", BS_VCENTER, buttonCaption, buttonId, x + width - buttonWidth, y,
                           buttonWidth, height);
}

void DialogItemFile::measure(HDC dc)
{
    const std::wstring shown = translateDialogText(buttonCaption);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    // 32 pixels of padding around the caption text.
    buttonWidth = size.cx + 32;
}

} // namespace Dialog
