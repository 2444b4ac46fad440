#pragma once

#include "window/Subclass.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

namespace Dialog {

// One row of a DialogTemplate: owns the row's native controls while the dialog is open, shows
// its value in them and reads it back, validated, when the user confirms. Invalid input shows a
// tooltip under the control and keeps the dialog open. UI thread only.
class DialogItem {
public:
    // Set by a dialog to filter the main control's messages; true consumes the message.
    using InputHook = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit DialogItem(const wchar_t* caption = nullptr) : caption(caption) {}
    virtual ~DialogItem();
    DialogItem(const DialogItem&) = delete;
    DialogItem& operator=(const DialogItem&) = delete;

    // Creates the controls in the rectangle (dialog client pixels) and shows the value.
    virtual void create(HWND parent, int x, int y, int width, int height);
    // Validates and stores the value; false keeps the dialog open.
    virtual bool submit();
    // Shows the value in the existing controls.
    virtual void update();
    // WM_NOTIFY sent by the main control.
    virtual bool notify(NMHDR* header);
    // Sets width and height from the dialog font before the layout.
    virtual void measure(HDC dc);

    // Every control of the dialogs: the style gains WS_CHILD | WS_VISIBLE, the text is shown
    // translated ("Dialog" section) and the regular control font is set. Throws on failure.
    static HWND createControl(HWND parent, const wchar_t* className, DWORD style, const wchar_t* text, int id, int x,
                              int y, int width, int height);
    static std::wstring getControlText(HWND window);

    // Shows the name tooltip and returns false when the value holds a forbidden character.
    static bool validateName(HWND window, const std::wstring& value);
    // Reads the window's text into value when it is an integer within [minimum, maximum];
    // otherwise shows "値が不正です" with the range under the window and returns false.
    static bool validateInteger(HWND window, int& value, int minimum, int maximum);
    static bool validateNumber(HWND window, double& value, double minimum, double maximum);

    const wchar_t* caption;
    int width = 0;
    int height = 0; // 0 asks for one row height
    HWND control = nullptr;
    InputHook inputHook;

protected:
    using SubclassProc = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    // Routes the control's messages through the procedure until the control is destroyed.
    void subclassControl(HWND window, SubclassProc procedure);
    // Passes the main control's messages to the input hook when one is set.
    void installInputHook();

private:
    Window::Subclass subclass_;
};

} // namespace Dialog
