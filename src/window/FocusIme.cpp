#include "window/FocusIme.h"

#include "window/ImeInput.h"

#include <imm.h>

namespace Window {

void FocusIme::detachAssociated()
{
    if (ime_.associated) {
        detach(ime_.window);
    }
}

void FocusIme::startComposition(WindowMouse* focus, HWND window)
{
    if ((!focus || !focus->procFocusIme(ime_)) && ime_.associated) {
        // No composition may reach a window without a text-taking focus; before any focus
        // detached a context, the window of the message is the one composing.
        detach(ime_.window ? ime_.window : window);
    }
}

void FocusIme::composition(WindowMouse* focus, LPARAM flags)
{
    if (!(flags & GCS_RESULTSTR) || !focus || !ime_.associated) {
        return;
    }
    const std::wstring text = getImeResultString(focus->hwnd);
    if (!text.empty()) {
        focus->procString(text);
    }
}

void FocusIme::detach(HWND window)
{
    ime_.associated = false;
    ime_.window = window;
    if (window) {
        ::ImmAssociateContext(window, nullptr);
    }
}

} // namespace Window
