#pragma once

namespace Window {

// A modal loop that takes the pointer (a popup menu) is about to run: no tip stays or comes up
// over it, and no press or hover of the program's windows outlives it. The hovered object is
// left, its hover and leave tracking cancelled (a hover time running out under the menu would
// bring its tip up there); the capture goes, so the running press ends as at any capture loss
// (a menu opened by a press of the window that holds the capture keeps it there without telling,
// and the press left standing took the first click after the menu). The display's pending
// events are read first (`readDisplayEvents`). UI thread only.
void yieldPointerToPopup();

// Reads the display's pending events now, before a menu loop starts. Under Wine the focus changes
// of the display stay unread while the thread waits in GetMessageW or keeps busy; only a wait for
// all input reads them, and a menu loop is one. A closed dialog gives the focus to itself on its
// way out and then back to its owner: read inside the next menu's loop, that old loss of focus
// cancels the menu as soon as it opened. Read here, it cancels nothing. UI thread only.
void readDisplayEvents();

} // namespace Window
