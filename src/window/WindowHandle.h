#pragma once

#include "system/UniqueHandle.h"

#include <windows.h>

namespace Window {

// Destroys a window that still exists: an owned popup may have gone with its owner already.
inline BOOL destroyLiveWindow(HWND window)
{
    return ::IsWindow(window) ? ::DestroyWindow(window) : FALSE;
}

// Owns one top-level or popup window. A window destroyed from its own procedure (WM_CLOSE) is
// given up with release() at WM_NCDESTROY.
using WindowHandle = System::UniqueHandle<HWND, &destroyLiveWindow>;

} // namespace Window
