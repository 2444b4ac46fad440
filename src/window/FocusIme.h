#pragma once

#include "window/ImeInput.h"
#include "window/WindowMouse.h"

#include <windows.h>

namespace Window {

// The input method of the keyboard focus: compositions reach only a focus that takes text, and
// the window's input context is detached while none does. UI thread.
class FocusIme {
public:
    const ImeState& getImeState() const { return ime_; }
    // The window gets its default input context back.
    void associate(HWND window) { associateImeContext(window, ime_); }
    // Detaches the context of the window that had one, when one is associated.
    void detachAssociated();
    // A composition starts in the window with the given focus (null: none).
    void startComposition(WindowMouse* focus, HWND window);
    // The composition message's flags: a result string goes to the focus as a whole.
    void composition(WindowMouse* focus, LPARAM flags);

private:
    void detach(HWND window);

    ImeState ime_;
};

} // namespace Window
