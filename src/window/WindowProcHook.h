#pragma once

#include <windows.h>

namespace Window {

// The window procedure of one object: the window's user data points at it, so that the static
// procedure of its window class or dialog reaches it. The only place that pointer is kept.
class WindowProcHook {
public:
    virtual LRESULT procWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Points the window's user data at this object.
    void attachTo(HWND window) { ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this)); }
    // Before the object goes while its window stays.
    static void detachFrom(HWND window) { ::SetWindowLongPtrW(window, GWLP_USERDATA, 0); }
    // The object attached to the window; null before attachTo and after detachFrom.
    static WindowProcHook* attachedTo(HWND window)
    {
        return reinterpret_cast<WindowProcHook*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }

protected:
    ~WindowProcHook() = default;
};

} // namespace Window
