#pragma once

#include "control/EditControl.h"
#include "window/WindowControlContainer.h"
#include "window/WindowMouseService.h"

#include <string>

namespace Control {

// The editor a value control shows while typing: Enter and Escape end the typing, and losing the
// focus turns the owner back into its button. The owner has a public `button`, `visible`,
// `acceptsMouse` and `setEditFocus(bool)`.
template <class Owner> class TypingFieldEdit : public EditControl {
public:
    TypingFieldEdit(Owner& owner, Window::WindowControlContainer& container) : EditControl(container), owner_(owner) {}

    bool procKeyDown(int key) override
    {
        if (key == VK_RETURN || key == VK_ESCAPE) {
            mouseService->getKeyboard().releaseFocus(nullptr);
            return true;
        }
        return EditControl::procKeyDown(key);
    }

    void procKillFocus(Window::WindowMouse* cause) override
    {
        EditControl::procKillFocus(cause);
        if (!owner_.button.visible) {
            owner_.setEditFocus(false);
        }
    }

    bool isFocusable() override { return owner_.visible && owner_.acceptsMouse; }

    // Takes the owner's button's place and starts typing the text, or gives the place back.
    void swapWithButton(bool typing, const std::wstring& text)
    {
        owner_.button.visible = !typing;
        visible = typing;
        if (typing) {
            beginTyping(text);
        } else if (focused) {
            mouseService->getKeyboard().releaseFocus(nullptr);
        }
        procPaint();
        owner_.button.procPaint();
    }

protected:
    Owner& owner_;
};

} // namespace Control
