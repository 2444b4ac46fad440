/*
 * Turns clicks into selection changes on the edit service's focus. When the selection grows, or
 * would otherwise be cleared, the clicking control is registered with the mouse service's keyboard
 * as the holder of a key, so the selection lasts until that key is released. Both click functions
 * share the keyboard's single key-hold slot: a nonzero getKeyHold means a control already waits,
 * and neither function replaces it.
 */
#include "component/common/ClickSelection.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "window/KeyState.h"
#include "window/WindowMouse.h"
#include "window/WindowMouseService.h"

#include <windows.h>

namespace Component {

void holdSelectionUntilCtrlRelease(Window::WindowMouse& control)
{
    Window::WindowMouseService* mouse = control.mouseService;
    // A getKeyHold of 0 means no hold is registered; an existing hold is left in place rather than
    // overwritten.
    if (mouse != nullptr && mouse->getKeyboard().getKeyHold() == 0) {
        mouse->getKeyboard().setKeyHold(&control, VK_CONTROL);
    }
}

void clickSelectObject(Edit::EditService& edit, Window::WindowMouse& control,
                       const std::shared_ptr<Edit::Object>& object, bool withGroup)
{
    // A hold starts only when addClickedObject reports that the selection changed.
    if (edit.getFocus().addClickedObject(object, withGroup)) {
        holdSelectionUntilCtrlRelease(control);
    }
}

void clickClearSelection(Edit::EditService& edit, Window::WindowMouse& control)
{
    // With nothing selected there is nothing to keep or clear, and no hold is registered.
    if (edit.getCurrentScene()->editState.selection.objects.empty()) {
        return;
    }
    // Without a mouse service nothing can wait for a release: the selection ends with the gesture.
    Window::WindowMouseService* mouse = control.mouseService;
    const int held = mouse != nullptr ? mouse->getKeyboard().getKeyHold() : 0;
    // Returns whether the selection may stay for key. An existing hold keeps it only if it is for
    // that same key; with no hold, one is registered for key. For example, if keyHoldFocus is held
    // and Ctrl is down, this returns false for VK_CONTROL, the focus test below is skipped because
    // ctrl is true, and the selection is cleared.
    const auto keepFor = [&](int key) {
        if (held != 0) {
            return held == key;
        }
        if (mouse == nullptr) {
            return false;
        }
        mouse->getKeyboard().setKeyHold(&control, key);
        return true;
    };
    const bool ctrl = Window::isKeyDown(VK_CONTROL);
    if (ctrl && keepFor(VK_CONTROL)) {
        return;
    }
    const bool focused = mouse != nullptr && mouse->getKeyboard().getFocus() != nullptr;
    // The focus hold is tried only while Ctrl is up, so a Ctrl click whose Ctrl hold fails clears
    // the selection instead of falling back to the focus.
    if (!ctrl && focused && keepFor(Window::KeyboardFocus::keyHoldFocus)) {
        return;
    }
    edit.getFocus().clearSelection();
}

} // namespace Component
