#pragma once

#include "dialog/DialogItem.h"

#include <cstdint>

namespace Dialog {

// A key-capture field: pressing a key combination sets the code (virtual key with the Ctrl,
// Shift and Alt bits of Window::Shortcut) and shows its name; a key without a name gives 0.
// Tab, Enter and Escape are captured too, so the field never moves the focus by itself.
class DialogItemKeyCode : public DialogItem {
public:
    DialogItemKeyCode(const wchar_t* caption, int32_t code) : DialogItem(caption), code(code) {}

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    // Shows the code's name; code 0 shows an empty text.
    void update() override;

    struct Modifiers {
        bool ctrl = false;
        bool shift = false;
        bool alt = false;
    };
    // The code of a virtual key with the modifiers; 0 for a key without a name.
    static int32_t makeCode(WPARAM virtualKey, Modifiers modifiers);

    int32_t code;

private:
    LRESULT procKeyCapture(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace Dialog
