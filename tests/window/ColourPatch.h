/*
 * Shows a borderless top-most popup filled with one solid colour over a given screen rectangle, so
 * a test can read that colour off the screen. The destructor destroys the window, unregisters its
 * class and frees the brush, in that order.
 */
#pragma once

#include <windows.h>

namespace WindowTest {

// A plain window of one colour: a pixel the pick can read off the screen.
class ColourPatch {
public:
    ColourPatch(RECT area, COLORREF colour) : brush_(::CreateSolidBrush(colour))
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        // The class background brush fills the whole window, so DefWindowProcW paints the colour
        // with no paint code.
        windowClass.hbrBackground = brush_;
        windowClass.lpszClassName = L"sorvelTestPatch";
        ::RegisterClassW(&windowClass);
        // WS_EX_NOACTIVATE keeps the focus where it was when the patch appears.
        window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"sorvelTestPatch", nullptr,
                                    WS_POPUP | WS_VISIBLE, area.left, area.top, area.right - area.left,
                                    area.bottom - area.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::UpdateWindow(window_);
    }
    ~ColourPatch()
    {
        ::DestroyWindow(window_);
        ::UnregisterClassW(L"sorvelTestPatch", ::GetModuleHandleW(nullptr));
        ::DeleteObject(brush_);
    }

private:
    HBRUSH brush_;
    HWND window_ = nullptr;
};

} // namespace WindowTest
