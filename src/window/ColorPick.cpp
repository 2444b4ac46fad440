#include "window/ColorPick.h"

#include "window/MouseCursors.h"
#include "window/MouseHover.h"
#include "window/MousePress.h"
#include "window/WindowMouse.h"

#include <cstdint>
#include <utility>

namespace Window {

void ColorPick::startPickColor(WindowMouse* object)
{
    if (target_ == object) {
        return;
    }
    if (WindowMouse* previous = std::exchange(target_, nullptr)) {
        previous->procPickColor(nullptr);
        cursors_.resetCursor();
    }
    press_.release();
    hover_.leaveHover();
    target_ = object;
    cursors_.setCursor(Cursor::PickColor);
}

bool ColorPick::endPickColor()
{
    if (!target_) {
        return false;
    }
    WindowMouse* target = target_;
    // Where the pointer is now, not the last move seen: after a switch to another program the
    // last move may still lie on the picking object.
    POINT point{};
    ::GetCursorPos(&point);
    POINT local = point;
    ::ScreenToClient(target->hwnd, &local);
    if (::WindowFromPoint(point) == target->hwnd && target->area->contains(local.x, local.y)) {
        target->procPickColor(nullptr);
    } else {
        const HDC screen = ::GetDC(nullptr);
        const COLORREF color = ::GetPixel(screen, point.x, point.y);
        ::ReleaseDC(nullptr, screen);
        const uint8_t rgb[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
        target->procPickColor(rgb);
    }
    cursors_.resetCursor();
    // The handler may have started another pick.
    if (target_ == target) {
        target_ = nullptr;
    }
    cursors_.updateWindowCursor();
    return true;
}

void ColorPick::cancelPickColor()
{
    if (WindowMouse* target = std::exchange(target_, nullptr)) {
        target->procPickColor(nullptr);
        cursors_.resetCursor();
        cursors_.updateWindowCursor();
    }
}

void ColorPick::forget(WindowMouse* object)
{
    if (target_ == object) {
        target_ = nullptr;
    }
}

} // namespace Window
