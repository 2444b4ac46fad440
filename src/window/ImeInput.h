#pragma once

#include "window/Rect.h"
#include "window/WindowMouse.h"

#include <windows.h>

#include <string>

namespace Window {

// The finished text of the window's input context (GCS_RESULTSTR), empty when there is none.
std::wstring getImeResultString(HWND window);

// Gives the window its default input context back when the record says it was detached; the
// record then names the window.
void associateImeContext(HWND window, ImeState& ime);

// Places the composition window of the window's input context at the caret, inside the area (a
// control's full rectangle), in client coordinates.
void setImeCompositionWindow(HWND window, POINT caret, const Rect& area);

// Gives the composition window the text's font when the face or height differ from the last one
// set, which the record keeps.
void setImeCompositionFont(HWND window, ImeState& ime, const std::wstring& family, float size);

} // namespace Window
