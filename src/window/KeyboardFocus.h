#pragma once

namespace Window {

class FocusIme;
class MouseCursors;
class WindowMouse;

// The object with the keyboard focus, and the object that waits for the release of a key (or for
// the focus to go). UI thread.
class KeyboardFocus {
public:
    KeyboardFocus(FocusIme& ime, MouseCursors& cursors) : ime_(ime), cursors_(cursors) {}
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    WindowMouse* getFocus() const { return focus_; }
    // Removes the keyboard focus from the focused object unless it is the given one; true when
    // the focus went.
    bool releaseFocus(WindowMouse* keep);
    // The object takes the keyboard focus (and its window the Win32 focus); an object that takes
    // IME input gets the window's default input context back.
    void takeFocus(WindowMouse* object, bool takesIme = false);
    // The object waits for the release of the key; keyHoldFocus waits for the focus to go.
    static constexpr int keyHoldFocus = 65536;
    void setKeyHold(WindowMouse* object, int key);
    // The code a control waits for, 0 when none does.
    int getKeyHold() const { return keyHoldObject_ ? keyHoldKey_ : 0; }
    // Keys may have been released while another loop (a menu, a box) had the input.
    void checkKeyRelease();
    // A key came up.
    void keyUp(int key);
    void forget(WindowMouse* object);

private:
    void endKeyHold();

    FocusIme& ime_;
    MouseCursors& cursors_;
    WindowMouse* focus_ = nullptr;
    WindowMouse* keyHoldObject_ = nullptr;
    int keyHoldKey_ = 0;
};

} // namespace Window
