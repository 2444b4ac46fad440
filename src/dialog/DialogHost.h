#pragma once

#include "system/Seam.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

// What the dialogs need of the layers around them: translated texts, the shared tooltip, the
// point where a popup menu was opened, and two settings. Start-up hands the tooltip to the main
// window's (`useWindowToolTip`); until then (and in tests that do not) the dialogs use a tracking
// tooltip of their own, and without a menu point the mouse pointer. UI thread only.
namespace Dialog {

// The text of the "Dialog" or "Message" section of the loaded language file, or the text.
std::wstring translateDialogText(const wchar_t* text);
std::wstring translateMessageText(const wchar_t* text);

class ToolTip {
public:
    virtual ~ToolTip() = default;
    // Shows the text (already translated) at a screen point for a number of milliseconds; 0 or
    // less keeps it until the next show or hide.
    virtual void show(POINT point, const std::wstring& text, int duration) = 0;
    virtual void hide() = 0;
};
// Borrowed; the default is the dialogs' own tooltip.
System::Seam<ToolTip*>& toolTip();
// The tooltip requests go to the main window's shared tooltip (Window::ToolTips) from now on.
void useWindowToolTip();
// The Message translation of the text at the point.
void showToolTip(POINT point, const wchar_t* text, int duration);
// The translated caption, one space and the text, at the lower left corner of the window
// (its left edge, one pixel below its bottom), for 3000 ms.
void showToolTipBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text);
// The translated text at the lower left corner of the window for 3000 ms.
void showToolTipUnderWindow(HWND window, const wchar_t* text);
void hideToolTip();

// While a command chosen from a popup menu runs: the screen point where the menu was opened.
using MenuOpenPoint = std::function<std::optional<POINT>()>;
System::Seam<MenuOpenPoint>& menuOpenPoint();
std::optional<POINT> getMenuOpenPoint();

// The display scale of the setting service (1 without one).
float getDisplayScale();
// The setting "EnableEnterSubmit" of the setting service (0 without one).
bool isEnterSubmitEnabled();

} // namespace Dialog
