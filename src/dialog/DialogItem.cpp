/*
 * Gives dialog items their defaults and shared helpers: create, submit and update throw unless a
 * derived item overrides them, while notify and measure do nothing. The helpers make child
 * controls with translated text and the system font, read a control's text, check typed names and
 * numbers with a tooltip under the control on failure, and subclass a control so that an exception
 * in its procedure is kept by the dialog instead of leaving the callback.
 */
#include "dialog/DialogItem.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogTemplate.h"
#include "dialog/DialogValidation.h"
#include "system/Exception.h"
#include "system/Text.h"
#include "window/SystemFonts.h"

namespace Dialog {

DialogItem::~DialogItem() = default;

void DialogItem::create(HWND, int, int, int, int)
{
    throw System::Exception::fromMessage("Dialog::DialogItem::create", "not implement.");
}

bool DialogItem::submit()
{
    throw System::Exception::fromMessage("Dialog::DialogItem::submit", "not implement.");
}

void DialogItem::update()
{
    throw System::Exception::fromMessage("Dialog::DialogItem::update", "not implement.");
}

bool DialogItem::notify(NMHDR*)
{
    return false;
}

void DialogItem::measure(HDC) {}

HWND DialogItem::createControl(HWND parent, const wchar_t* className, DWORD style, const wchar_t* text, int id, int x,
                               int y, int width, int height)
{
    const std::wstring shown = translateDialogText(text);
    const HWND window = ::CreateWindowExW(
        0, className, text != nullptr ? shown.c_str() : nullptr, style | WS_CHILD | WS_VISIBLE, x, y, width, height,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        throw System::Exception::fromLastError("CreateWindowExW", "Dialog::DialogItem::createControl");
    }
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Window::getSystemFont()), FALSE);
    return window;
}

std::wstring DialogItem::getControlText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One extra character for the terminator; the string is then cut to what was copied, so for
    // "12" a buffer of 3 becomes 2.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

bool DialogItem::validateName(HWND window, const std::wstring& value)
{
    if (!Validation::hasForbiddenNameCharacter(value)) {
        return true;
    }
    showToolTipBelowWindow(window, L"使用できない文字が含まれています", L"  \\ / :*? \"'<>|%=,.");
    return false;
}

bool DialogItem::validateInteger(HWND window, int& value, int minimum, int maximum)
{
    const std::optional<int> typed = Validation::parseInteger(getControlText(window));
    // Both bounds are inclusive and the output is written only on success: for 10..200, a typed
    // 300 leaves the value as it was and shows "(10 - 200)".
    if (typed && *typed >= minimum && *typed <= maximum) {
        value = *typed;
        return true;
    }
    showToolTipBelowWindow(window, L"値が不正です", System::formatWideString(L"(%d - %d)", minimum, maximum));
    return false;
}

bool DialogItem::validateNumber(HWND window, double& value, double minimum, double maximum)
{
    const std::optional<double> typed = Validation::parseNumber(getControlText(window));
    // A NaN fails both comparisons.
    if (typed && *typed >= minimum && *typed <= maximum) {
        value = *typed;
        return true;
    }
    // %.16lg shows the bounds with up to 16 significant digits.
    showToolTipBelowWindow(window, L"値が不正です", System::formatWideString(L"(%.16lg - %.16lg)", minimum, maximum));
    return false;
}

void DialogItem::subclassControl(HWND window, SubclassProc procedure)
{
    // Any earlier subclass of this item is removed first, so each item keeps at most one.
    subclass_.removeProc();
    // The subclass goes at WM_DESTROY, before the procedure gets that last message.
    subclass_.registerProc(window,
                           [procedure = std::move(procedure)](Window::Subclass&, HWND target, UINT message,
                                                              WPARAM wParam, LPARAM lParam) -> LRESULT {
                               try {
                                   return procedure(target, message, wParam, lParam);
                               } catch (...) {
                                   // An exception must not unwind through the window procedure's
                                   // caller, so it is handed to the dialog and the message is
                                   // answered with 0.
                                   DialogTemplate::keepException(target);
                                   return 0;
                               }
                           });
}

void DialogItem::installInputHook()
{
    if (!inputHook) {
        return;
    }
    // The procedure holds this, so the item must outlive the subclass. A hook that returns true
    // has handled the message; otherwise the message goes on to the default subclass procedure.
    subclassControl(control, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (inputHook(window, message, wParam, lParam)) {
            return 0;
        }
        return ::DefSubclassProc(window, message, wParam, lParam);
    });
}

} // namespace Dialog
