#pragma once

#include <windows.h>

#include <string>

namespace Window {

// The one tracking tooltip of the program, owned by the main window and shared by every control:
// a text at a screen point, kept, timed out, or hidden at the next mouse move. UI thread only.
class ToolTips {
public:
    ToolTips() = delete;

    // duration in milliseconds: 0 keeps the tip until the next show or hide, a negative value
    // until the mouse moves. The text is translated through the "Message" section.
    static void show(POINT point, const wchar_t* text, int duration);
    // The same with a text that is already translated.
    static void showText(POINT point, const std::wstring& text, int duration);
    // One cursor height below the mouse pointer.
    static void showAtCursor(const wchar_t* text, int duration);
    // The translated caption, a space and the text at the window's lower left corner, for 3000 ms.
    static void showBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text);
    static void hide();
    // The mouse service calls this on every move to a new position and on every press.
    static void hideOnMouseMove();

    static bool isShown();
    // The tooltip window, null before the first show.
    static HWND getWindow();
};

} // namespace Window
