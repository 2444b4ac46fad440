#include "window/WindowMouseService.h"

#include "window/ImeInput.h"
#include "window/WindowMouse.h"

#include <imm.h>
#include <windowsx.h>

#include <utility>

namespace Window {

bool WindowMouseService::procRightButtonDown(HWND window, int x, int y)
{
    WindowMouse* object = hitTestIf(window, x, y, [](WindowMouse& candidate) { return candidate.acceptsRightButton; });
    rightDownChangedFocus_ = releaseFocus(object);
    return pressObject(object, x, y, true);
}

bool WindowMouseService::procRightButtonUp(HWND window, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    bool pressedAndDragged = false;
    if (WindowMouse* object =
            hitTestIf(window, x, y, [](WindowMouse& candidate) { return candidate.acceptsRightButton; })) {
        if (object->pressed) {
            pressedAndDragged = dragStarted_;
            object->procRightButtonUp(x - object->originX(), y - object->originY());
        }
        releaseGuard();
    }
    updateWindowCursor();
    // Sends WM_CAPTURECHANGED, which ends the press.
    ::ReleaseCapture();
    // A consumed release makes no context menu: a press that only took the focus away, or a drag.
    return rightDownChangedFocus_ || pressedAndDragged;
}

void WindowMouseService::procContextMenu(HWND window, LPARAM lParam)
{
    cancelPickColor();
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    if (WindowMouse* object =
            hitTestIf(window, point.x, point.y, [](WindowMouse& candidate) { return candidate.acceptsContextMenu; })) {
        object->procContextMenu(point.x - object->originX(), point.y - object->originY());
        releaseGuard();
    }
}

void WindowMouseService::procImeStartComposition(HWND window)
{
    if ((!focus_ || !focus_->procFocusIme(ime_)) && ime_.associated) {
        // No composition may reach a window without a text-taking focus; before any focus
        // detached a context, the window of the message is the one composing.
        detachIme(ime_.window ? ime_.window : window);
    }
}

void WindowMouseService::procImeComposition(LPARAM lParam)
{
    if (!(lParam & GCS_RESULTSTR) || !focus_ || !ime_.associated) {
        return;
    }
    const std::wstring text = getImeResultString(focus_->hwnd);
    if (!text.empty()) {
        focus_->procString(text);
    }
}

void WindowMouseService::startPickColor(WindowMouse* object)
{
    if (pickColorTarget_ == object) {
        return;
    }
    if (WindowMouse* previous = std::exchange(pickColorTarget_, nullptr)) {
        previous->procPickColor(nullptr);
        cursor_ = defaultCursor_;
    }
    if (captured_) {
        if (captured_->pressed) {
            captured_->pressed = false;
            captured_->procCaptureLost();
        }
        captured_ = nullptr;
    }
    dragging_ = false;
    leaveHover();
    pickColorTarget_ = object;
    setCursor(Cursor::PickColor);
}

bool WindowMouseService::endPickColor()
{
    if (!pickColorTarget_) {
        return false;
    }
    WindowMouse* target = pickColorTarget_;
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
    cursor_ = defaultCursor_;
    // The handler may have started another pick.
    if (pickColorTarget_ == target) {
        pickColorTarget_ = nullptr;
    }
    updateWindowCursor();
    return true;
}

void WindowMouseService::cancelPickColor()
{
    if (WindowMouse* target = std::exchange(pickColorTarget_, nullptr)) {
        target->procPickColor(nullptr);
        cursor_ = defaultCursor_;
        updateWindowCursor();
    }
}

} // namespace Window
