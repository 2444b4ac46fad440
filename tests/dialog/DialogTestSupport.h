/*
 * Shared helpers for the dialog tests. ToolTipRecorder installs itself in the dialog tooltip seam
 * for as long as it lives and appends each shown tip to tips. OwnerWindow is a visible popup at a
 * fixed screen rectangle that dialogs can be owned by. The text helpers select a font into the
 * screen DC, measure, and then restore the old font before releasing the DC.
 */
#pragma once

#include "dialog/DialogHost.h"
#include "window/SystemFonts.h"

#include <windows.h>

#include <string>
#include <vector>

namespace DialogTest {

struct ShownTip {
    POINT point;
    std::wstring text;
    int duration;
};

// Records the tooltips the dialogs show while it lives.
class ToolTipRecorder : public Dialog::ToolTip {
public:
    ToolTipRecorder() = default;
    ToolTipRecorder(const ToolTipRecorder&) = delete;
    ToolTipRecorder& operator=(const ToolTipRecorder&) = delete;

    void show(POINT point, const std::wstring& text, int duration) override { tips.push_back({point, text, duration}); }
    void hide() override {}

    // Only show appends here, so each entry is one show call in order; hide leaves it unchanged.
    std::vector<ShownTip> tips;

private:
    // Declared after tips, so it is built after tips and destroyed before it. Whatever the install
    // undoes on destruction happens while tips still exists.
    const System::SeamInstall<Dialog::ToolTip*> installed_{Dialog::toolTip(), this};
};

// A visible top-level window standing for the main window, at a known place.
class OwnerWindow {
public:
    OwnerWindow()
    {
        // The window covers 100,80 to 1000,780, 900 by 700 pixels, so positions relative to it are
        // known.
        window = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 100, 80, 900, 700, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindow() { ::DestroyWindow(window); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND window;
};

// The row height of the dialogs: the height of "!#@/" in the control font, plus 4.
inline int rowHeight()
{
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, Window::getSystemFont());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"!#@/", 4, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // If the sample text is 16 pixels high in the control font, the row height is 20.
    return size.cy + 4;
}

inline SIZE textSize(const std::wstring& text, HFONT font = Window::getSystemFont())
{
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size;
}

inline void setText(HWND control, const wchar_t* text)
{
    ::SetWindowTextW(control, text);
}

inline RECT screenRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

} // namespace DialogTest
