/*
 * Creates the edit controls of the integer, real and image-size items and turns their text back
 * into values on submit. Each create makes its edit and fills it from the current value. Each
 * submit hands the control, the value field and the bounds to validateInteger or validateNumber
 * and returns that answer, which decides whether the dialog may close.
 */
#include "dialog/DialogItemNumber.h"

#include "system/Text.h"

#include <imm.h>

#include <algorithm>
#include <string>

namespace Dialog {

namespace {

constexpr DWORD numberStyle = WS_BORDER | WS_TABSTOP;

} // namespace

void DialogItemInteger::create(HWND parent, int x, int y, int width, int height)
{
    // ES_NUMBER refuses a minus sign, so a range such as [-10, 10] gets a plain edit where "-5"
    // can be typed.
    const DWORD digitsOnly = minimum >= 0 && maximum >= 0 ? ES_NUMBER : 0;
    control = createControl(parent, L"Edit", numberStyle | digitsOnly, nullptr, 0, x, y, width, height);
    installInputHook();
    // Numbers are typed directly, never composed.
    ::ImmAssociateContext(control, nullptr);
    update();
}

bool DialogItemInteger::submit()
{
    return validateInteger(control, value, minimum, maximum);
}

void DialogItemInteger::update()
{
    ::SetWindowTextW(control, std::to_wstring(value).c_str());
}

void DialogItemNumber::create(HWND parent, int x, int y, int width, int height)
{
    control = createControl(parent, L"Edit", numberStyle, nullptr, 0, x, y, width, height);
    installInputHook();
    ::SetWindowTextW(control, System::toNumberString(value).c_str());
}

bool DialogItemNumber::submit()
{
    return validateNumber(control, value, minimum, maximum);
}

void DialogItemImageSize::create(HWND parent, int x, int y, int width, int height)
{
    // A 4-pixel gap separates the two edits: width 200 gives two edits 98 wide, the second at x +
    // 102; widths under 4 give 0.
    const int half = std::max(0, (width - 4) / 2);
    widthEdit = createControl(parent, L"Edit", numberStyle | ES_NUMBER, nullptr, 0, x, y, half, height);
    ::SetWindowTextW(widthEdit, std::to_wstring(imageWidth).c_str());
    heightEdit = createControl(parent, L"Edit", numberStyle | ES_NUMBER, nullptr, 0, x + half + 4, y, half, height);
    ::SetWindowTextW(heightEdit, std::to_wstring(imageHeight).c_str());
}

bool DialogItemImageSize::submit()
{
    // Both sides share the bounds 32 to 16384, and a refused width leaves the height unchecked.
    return validateInteger(widthEdit, imageWidth, minimum, maximum) &&
           validateInteger(heightEdit, imageHeight, minimum, maximum);
}

} // namespace Dialog
