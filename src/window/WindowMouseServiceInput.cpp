/*
 * Routes right presses, right releases and context menus. Filters skip the objects that do not
 * take the event, so an accepting object beneath them can still be reached.
 */
#include "window/WindowMouseService.h"

#include "window/WindowMouse.h"

#include <windowsx.h>

namespace Window {

bool WindowMouseService::procRightButtonDown(HWND window, int x, int y)
{
    WindowMouse* object = hitTestIf(window, x, y, [](WindowMouse& candidate) { return candidate.acceptsRightButton; });
    // Whether this press moved the keyboard focus is recorded here for the release that follows.
    rightDownChangedFocus_ = keyboard_.releaseFocus(object);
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
            pressedAndDragged = press_.isDragStarted();
            object->procRightButtonUp(x - object->originX(), y - object->originY());
        }
        releaseGuard();
    }
    cursors_.updateWindowCursor();
    // Sends WM_CAPTURECHANGED, which ends the press.
    ::ReleaseCapture();
    // A consumed release makes no context menu: a press that only took the focus away, or a drag.
    return rightDownChangedFocus_ || pressedAndDragged;
}

void WindowMouseService::procContextMenu(HWND window, LPARAM lParam)
{
    colorPick_.cancelPickColor();
    // WM_CONTEXTMENU gives screen coordinates; the hit test needs client coordinates.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    if (WindowMouse* object =
            hitTestIf(window, point.x, point.y, [](WindowMouse& candidate) { return candidate.acceptsContextMenu; })) {
        object->procContextMenu(point.x - object->originX(), point.y - object->originY());
        releaseGuard();
    }
}

} // namespace Window
