#pragma once

#include <windows.h>

namespace Window {

class WindowMouse;

// The object under the pointer: it hears the pointer enter, rest and leave, and its window tracks
// the leave and the rest. UI thread.
class MouseHover {
public:
    // The pointer moved onto the object (null: onto nothing) in the window.
    void enter(WindowMouse* object, HWND window);
    // The pointer rests: the hovered object hears it unless it is pressed.
    void rest();
    void leaveHover();
    WindowMouse* getHovered() const { return hovered_; }
    void forget(WindowMouse* object);

private:
    WindowMouse* hovered_ = nullptr;
};

} // namespace Window
