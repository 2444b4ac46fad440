#pragma once

#include "window/ToolTips.h"

#include <commctrl.h>
#include <windows.h>

#include <string>

namespace WindowTest {

// The text of the program's one tooltip as the tooltip control holds it; its tool is keyed by the
// main window that owns it.
inline std::wstring toolTipText()
{
    const HWND tip = Window::ToolTips::getWindow();
    const HWND owner = ::GetWindow(tip, GW_OWNER);
    wchar_t text[1024] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(owner);
    info.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    return text;
}

} // namespace WindowTest
