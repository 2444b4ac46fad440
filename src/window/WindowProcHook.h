#pragma once

#include <windows.h>

namespace Window {

// The window procedure of one framework window; the window's user data points at it so that the
// common window procedure reaches it.
class WindowProcHook {
public:
    virtual LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~WindowProcHook() = default;
};

} // namespace Window
