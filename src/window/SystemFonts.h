#pragma once

#include <windows.h>

// The system's message font and its bold form, for the Win32 controls of the program: the dialog
// items and the popup list. Made on first use and kept to the end; UI thread only.
namespace Window {

HFONT getSystemFont();
HFONT getSystemBoldFont();

} // namespace Window
