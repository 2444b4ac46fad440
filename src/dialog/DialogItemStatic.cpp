/*
 * Measures and creates a note line with an optional icon, and an accept/cancel answer row. measure
 * sets the item's size from the translated text, and create lays the controls out in the rectangle
 * it is given. The confirm row's create reuses the cancelWidth that measure stored, so measure has
 * to run first, as initDialog does.
 */
#include "dialog/DialogItemStatic.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogTemplate.h"
#include "window/SystemFonts.h"

#include <algorithm>

namespace Dialog {

namespace {

SIZE measureText(HDC dc, const wchar_t* text)
{
    const std::wstring shown = translateDialogText(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    return size;
}

} // namespace

void DialogItemStatic::measure(HDC dc)
{
    const SIZE size = measureText(dc, text.c_str());
    width = size.cx;
    // A bordered note gets 8 pixels more: text of 100 by 16 measures 100 by 24.
    height = size.cy + ((style & WS_BORDER) != 0 ? 8 : 0);
    if (icon != nullptr) {
        // Room for the icon and an 8-pixel gap, the same shift create applies to the text.
        width += iconSize + 8;
        height = std::max(height, iconSize);
    }
}

void DialogItemStatic::create(HWND parent, int x, int y, int width, int height)
{
    if (icon != nullptr) {
        const HWND iconControl =
            createControl(parent, L"Static", SS_ICON | SS_REALSIZECONTROL, nullptr, 0, x, y, iconSize, iconSize);
        ::SendMessageW(iconControl, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        x += iconSize + 8;
        height = std::max(height, iconSize);
    }
    // SS_CENTERIMAGE centres the text vertically within a height that may have been raised to the
    // icon's.
    control = createControl(parent, L"Static", style | SS_CENTERIMAGE, text.c_str(), 0, x, y, width, height);
    if (bold) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Window::getSystemBoldFont()), FALSE);
    }
}

void DialogItemConfirmButton::measure(HDC dc)
{
    cancelWidth = measureText(dc, cancelCaption).cx + 32;
    const SIZE accept = measureText(dc, acceptCaption);
    // Cancel text 40 wide gives cancelWidth 72; with accept text 60 the row asks for 60 + 144 + 32
    // = 236.
    width = accept.cx + 2 * cancelWidth + 32;
    height = accept.cy + 16;
}

void DialogItemConfirmButton::create(HWND parent, int x, int y, int width, int height)
{
    // The accept button leaves one cancelWidth free before the cancel button at the right edge: at
    // width 236 it is 92 wide and the cancel button starts at x + 164.
    acceptButton = createControl(parent, L"Button", BS_VCENTER, acceptCaption, DialogTemplate::okId, x, y,
                                 width - 2 * cancelWidth, height);
    cancelButton = createControl(parent, L"Button", BS_VCENTER, cancelCaption, DialogTemplate::cancelId,
                                 x + width - cancelWidth, y, cancelWidth, height);
    ::SendMessageW(acceptButton, WM_SETFONT, reinterpret_cast<WPARAM>(Window::getSystemBoldFont()), FALSE);
    ::SendMessageW(cancelButton, WM_SETFONT, reinterpret_cast<WPARAM>(Window::getSystemBoldFont()), FALSE);
    control = acceptButton;
}

} // namespace Dialog
