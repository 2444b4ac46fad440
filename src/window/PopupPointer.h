#pragma once

namespace Window {

// A modal loop that takes the pointer (a popup menu) is about to run: no tip stays or comes up
// over it, and no press or hover of the program's windows outlives it. The hovered object is
// left, its hover and leave tracking cancelled (a hover time running out under the menu would
// bring its tip up there); the capture goes, so the running press ends as at any capture loss
// (a menu opened by a press of the window that holds the capture keeps it there without telling,
// and the press left standing took the first click after the menu). UI thread only.
void yieldPointerToPopup();

} // namespace Window
