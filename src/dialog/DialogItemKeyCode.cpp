/*
 * Implements the key-capture field. A subclassed edit control swallows keyboard input and turns
 * each non-modifier key press, together with the Ctrl, Shift and Alt keys held at that moment,
 * into a code whose name it then shows. Focus empties the text so the cue banner appears, and
 * losing focus shows the name again. submit accepts every value because a captured code is either
 * 0 or a named key combination.
 */
#include "dialog/DialogItemKeyCode.h"

#include "dialog/DialogHost.h"
#include "window/KeyState.h"
#include "window/ShortcutService.h"

#include <imm.h>

namespace Dialog {

namespace {

constexpr DWORD editStyle = WS_BORDER | WS_TABSTOP;

} // namespace

void DialogItemKeyCode::create(HWND parent, int x, int y, int width, int height)
{
    // Right after creation the input method context is detached, so composition does not take the
    // key presses this field captures.
    control = createControl(parent, L"Edit", editStyle, nullptr, 0, x, y, width, height);
    ::ImmAssociateContext(control, nullptr);
    // Common controls 6 only (the manifest of the program asks for them).
    const std::wstring cue = translateDialogText(L"キーを入力してください");
    ::SendMessageW(control, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
    // The lambda captures this, so the item must outlive the subclassed control.
    subclassControl(control, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return procKeyCapture(window, message, wParam, lParam);
    });
    // Shows the name of the code passed to the constructor.
    update();
}

void DialogItemKeyCode::update()
{
    ::SetWindowTextW(control, Window::Shortcut::getCodeName(code).c_str());
}

int32_t DialogItemKeyCode::makeCode(WPARAM virtualKey, Modifiers modifiers)
{
    const auto key = static_cast<int32_t>(virtualKey);
    // Rejects key 0, keys without a name and keys above keyMask; any of these gives code 0, which
    // shows an empty text.
    if (key == 0 || Window::Shortcut::findKeyName(key) == nullptr || key > Window::Shortcut::keyMask) {
        return 0;
    }
    return key | (modifiers.ctrl ? Window::Shortcut::ctrl : 0) | (modifiers.shift ? Window::Shortcut::shift : 0) |
           (modifiers.alt ? Window::Shortcut::alt : 0);
}

LRESULT DialogItemKeyCode::procKeyCapture(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        // The cue banner shows while the text is empty.
        ::SetWindowTextW(window, L"");
        break;
    case WM_KILLFOCUS:
        update();
        break;
    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS keeps Tab, Enter and Escape away from the dialog manager, so they
        // arrive here as ordinary keys.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // VK_SHIFT, VK_CONTROL and VK_MENU are consecutive. A lone modifier press leaves code
        // unchanged and waits for the main key.
        if (wParam >= VK_SHIFT && wParam <= VK_MENU) {
            return 0;
        }
        // Modifier state is read when the key goes down: F5 pressed with Ctrl held gives F5's key
        // value ORed with the ctrl bit.
        code = makeCode(wParam, {.ctrl = Window::isKeyDown(VK_CONTROL),
                                 .shift = Window::isKeyDown(VK_SHIFT),
                                 .alt = Window::isKeyDown(VK_MENU)});
        update();
        return 0;
    // Returning 0 without calling the default procedure keeps characters, key releases and the
    // context menu away from the edit, so its text changes only through update.
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_SYSDEADCHAR:
    case WM_CONTEXTMENU:
        return 0;
    default:
        break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace Dialog
