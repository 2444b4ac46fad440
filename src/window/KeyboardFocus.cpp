/*
 * Tracks which WindowMouse object holds the keyboard focus and which one waits for a key to come
 * up, calling their handlers as either ends. Losing the focus also detaches the IME context, ends
 * a hold that waits for the focus, and sets the arrow cursor.
 */
#include "window/KeyboardFocus.h"

#include "window/FocusIme.h"
#include "window/KeyState.h"
#include "window/MouseCursors.h"
#include "window/WindowMouse.h"

#include <utility>

namespace Window {

bool KeyboardFocus::releaseFocus(WindowMouse* keep)
{
    if (!focus_ || focus_ == keep) {
        return false;
    }
    WindowMouse* object = focus_;
    // The focus is cleared before procKillFocus runs, so the handler already sees no focused
    // object.
    focus_ = nullptr;
    if (object->focused) {
        object->focused = false;
        object->procKillFocus(keep);
    }
    ime_.detachAssociated();
    if (keyHoldKey_ == keyHoldFocus && keyHoldObject_) {
        endKeyHold();
    }
    cursors_.setCursor(Cursor::Arrow);
    cursors_.updateWindowCursor();
    return true;
}

void KeyboardFocus::takeFocus(WindowMouse* object, bool takesIme)
{
    // Passing null releases even the object itself, so refocusing it calls its procKillFocus
    // first.
    releaseFocus(nullptr);
    focus_ = object;
    object->focused = true;
    if (object->hwnd && ::GetFocus() != object->hwnd) {
        ::SetFocus(object->hwnd);
    }
    if (takesIme) {
        ime_.associate(object->hwnd);
    }
}

void KeyboardFocus::setKeyHold(WindowMouse* object, int key)
{
    keyHoldObject_ = object;
    keyHoldKey_ = key;
}

void KeyboardFocus::checkKeyRelease()
{
    if (!keyHoldObject_) {
        return;
    }
    // keyHoldFocus is no key code: that hold ends once no object has the focus.
    const bool released = keyHoldKey_ == keyHoldFocus ? !focus_ : !isKeyDown(keyHoldKey_);
    if (released) {
        endKeyHold();
    }
}

void KeyboardFocus::keyUp(int key)
{
    if (keyHoldObject_ && key == keyHoldKey_) {
        endKeyHold();
    }
}

void KeyboardFocus::endKeyHold()
{
    // The hold is cleared before the handler runs, so procKeyRelease may set a new one.
    WindowMouse* holder = std::exchange(keyHoldObject_, nullptr);
    holder->procKeyRelease();
}

void KeyboardFocus::forget(WindowMouse* object)
{
    for (WindowMouse** reference : {&focus_, &keyHoldObject_}) {
        if (*reference == object) {
            *reference = nullptr;
        }
    }
}

} // namespace Window
