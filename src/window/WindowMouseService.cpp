/*
 * Turns window messages into calls on WindowMouse objects. procMessage dispatches each message,
 * hitTest picks the deepest visible object under the point (or the captured one), and the press,
 * hover, keyboard, colour-pick and file-drag parts keep the state between messages. A successful
 * hit test sets the re-entrance guard, and the caller releases it once the handler returns.
 * Handlers may destroy objects, so the code asks the press or hover part again before touching an
 * object afterwards.
 */
#include "window/WindowMouseService.h"

#include "window/DropTarget.h"
#include "window/KeyState.h"
#include "window/ToolTips.h"
#include "window/WindowDocument.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace Window {

namespace {

bool altClickIsRightClick()
{
    return WindowDocument::get().altClickIsRightClick();
}

} // namespace

void WindowMouseService::addMouse(WindowMouse* object)
{
    objects_.push_back(object);
}

void WindowMouseService::removeMouse(WindowMouse* object)
{
    // The removal swaps with the last entry and changes the order, which only decides between
    // objects of equal depth and equal centre distance.
    const auto found = std::find(objects_.begin(), objects_.end(), object);
    if (found != objects_.end()) {
        *found = objects_.back();
        objects_.pop_back();
    }
    // Every part drops the object, so no stored pointer outlives it.
    press_.forget(object);
    hover_.forget(object);
    keyboard_.forget(object);
    colorPick_.forget(object);
    fileDrag_.forget(object);
    if (lastWheelObject_ == object) {
        lastWheelObject_ = nullptr;
    }
}

WindowMouse* WindowMouseService::hitTest(HWND window, int x, int y)
{
    return hitTestIf(window, x, y, {});
}

WindowMouse* WindowMouseService::hitTestIf(HWND window, int x, int y, const HitFilter& filter)
{
    if (guard_) {
        return nullptr;
    }
    // While a press holds, the captured object gets each event whatever the point or the window.
    WindowMouse* result = press_.getCaptured();
    if (!result) {
        WindowMouse* winner = nullptr;
        int winnerDistance = 0;
        for (WindowMouse* object : objects_) {
            if (object->hwnd != window || !object->visible || !object->area->contains(x, y) ||
                (filter && !filter(*object))) {
                continue;
            }
            const Rect& area = *object->area;
            // Manhattan distance from the point to the area's centre. Example: area x 0, width
            // 100, y 0, height 20 and point (10, 5) give |50 - 10| + |10 - 5| = 45.
            const int distance = std::abs(area.x + area.width / 2 - x) + std::abs(area.y + area.height / 2 - y);
            // A deeper object wins; at equal depth the closer centre wins; on a full tie the first
            // one found stays.
            if (!winner || object->depth > winner->depth ||
                (object->depth == winner->depth && distance < winnerDistance)) {
                winner = object;
                winnerDistance = distance;
            }
        }
        // acceptsMouse is checked only after the winner is chosen, so a covering object that does
        // not accept the mouse blocks the ones beneath it.
        result = winner && winner->acceptsMouse ? winner : nullptr;
    }
    if (result) {
        guard_ = true;
    }
    return result;
}

bool WindowMouseService::procMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // The MK_ flags are kept for isShiftHeldForMouse.
        messageKeys_ = LOWORD(wParam);
    }
    switch (message) {
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
        // Moving over the frame or leaving the client area ends the hover.
        hover_.leaveHover();
        return true;
    case WM_MOUSEMOVE:
        return procMouseMove(window, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return procLeftButtonDown(window, wParam, lParam);
    case WM_LBUTTONUP:
        return procLeftButtonUp(window, lParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        // The pick is cancelled, so a right click never completes it.
        colorPick_.cancelPickColor();
        procButtonDown(window, WM_RBUTTONDOWN, wParam, lParam);
        ::SetCapture(window);
        // The capture is taken before the handler, so the release comes back to this window even
        // off it.
        return procRightButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    }
    case WM_RBUTTONUP:
        return procRightButtonUp(window, lParam);
    case WM_CONTEXTMENU:
        procContextMenu(window, lParam);
        return true;
    case WM_CAPTURECHANGED:
        procCaptureChanged();
        return true;
    case WM_MOUSEHOVER:
        hover_.rest();
        return true;
    case WM_MOUSEWHEEL:
        return procMouseWheel(window, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            keyboard_.checkKeyRelease();
        } else {
            // Switching to another program while a pick runs picks the pixel under the pointer.
            colorPick_.endPickColor();
        }
        // Not consumed, so default processing of activation still runs.
        return false;
    case WM_KILLFOCUS:
        keyboard_.releaseFocus(nullptr);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return procKeyDown(window, message, wParam);
    case WM_KEYUP:
        keyboard_.keyUp(static_cast<int>(wParam));
        return false;
    case WM_CHAR: {
        WindowMouse* focus = keyboard_.getFocus();
        // Characters go only to the keyboard focus; they are not consumed when there is none or it
        // declines.
        return focus && focus->procChar(static_cast<wchar_t>(LOWORD(wParam)));
    }
    case WM_SYSCHAR:
        return sysKeyResult_;
    case WM_IME_STARTCOMPOSITION:
        ime_.startComposition(keyboard_.getFocus(), window);
        // The IME messages go on to default processing as well.
        return false;
    case WM_IME_COMPOSITION:
        ime_.composition(keyboard_.getFocus(), lParam);
        return false;
    case WM_IME_CHAR:
        // The result string already went to the focus as a whole.
        return true;
    case DropTarget::dragOverMessage:
    case DropTarget::dropMessage:
    case DropTarget::dragEndMessage:
    case DropTarget::takeDropMessage:
        // The drop target's own messages: each one is consumed here.
        fileDrag_.procFileDrag(window, message, lParam);
        return true;
    default:
        return false;
    }
}

bool WindowMouseService::procMouseMove(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Tooltips hide only when the packed position really changed.
    if (lParam != lastMovePosition_) {
        ToolTips::hideOnMouseMove();
    }
    // During a started drag with the cursor hidden, pinHiddenCursor decides whether the move is
    // consumed, and lastMovePosition_ is not updated.
    if (press_.isDragging() && cursors_.isHidden() && press_.isDragStarted()) {
        if (press_.pinHiddenCursor()) {
            return true;
        }
    } else {
        if (lParam == lastMovePosition_) {
            return true;
        }
        lastMovePosition_ = lParam;
    }
    // While a pick runs, moves only refresh the cursor; no object sees them.
    if (colorPick_.getPickColorTarget()) {
        cursors_.updateWindowCursor();
        return true;
    }
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    if (press_.isDragging()) {
        // Until the threshold is passed, no drag step runs.
        if (!press_.passesThreshold(x, y)) {
            return true;
        }
        if (WindowMouse* object = hitTest(window, x, y)) {
            if (object->pressed) {
                // The delta is taken from the press origin, not from the object's origin. Example:
                // a press at (100, 50) and the mouse at (112, 47) give procMouseDrag(12, -3).
                object->procMouseDrag(x - press_.getDragOriginX(), y - press_.getDragOriginY());
            }
            releaseGuard();
        }
        cursors_.updateWindowCursor();
        return true;
    }

    // The cursor is reset before hover and move handlers run, so what they set is what
    // updateWindowCursor shows.
    cursors_.resetCursor();
    WindowMouse* object = hitTest(window, x, y);
    // A null object ends the current hover.
    hover_.enter(object, window);
    // The object may have been destroyed by its enter handler.
    if (object && object == hover_.getHovered()) {
        object->procMouseMove(x - object->originX(), y - object->originY());
    }
    if (object) {
        releaseGuard();
    }
    cursors_.updateWindowCursor();
    return true;
}

void WindowMouseService::procButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ToolTips::hideOnMouseMove();
    // The clicked window takes the focus, so the keys that follow reach it.
    if (::GetFocus() != window) {
        ::SetFocus(window);
    }
    // When recordDown accepts the press and the pointer was last seen elsewhere, a move is run at
    // the press point first, so hover and hit state match it.
    if (!press_.recordDown(message, lParam)) {
        return;
    }
    if (lParam != lastMovePosition_) {
        procMouseMove(window, wParam, lParam);
    }
}

bool WindowMouseService::procLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam)
{
    // The click that ends a pick goes no further.
    if (colorPick_.endPickColor()) {
        return false;
    }
    procButtonDown(window, WM_LBUTTONDOWN, wParam, lParam);
    ::SetCapture(window);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // With the document's setting on, Alt with a left click is routed as a right press.
    if (altClickIsRightClick() && isKeyDown(VK_MENU)) {
        return procRightButtonDown(window, x, y);
    }
    WindowMouse* object = hitTest(window, x, y);
    press_.setLastLeftPressed(object);
    // The focus goes to the pressed object, or is dropped when there is none.
    keyboard_.releaseFocus(object);
    return pressObject(object, x, y, false);
}

bool WindowMouseService::pressObject(WindowMouse* object, int x, int y, bool right)
{
    press_.capture(object);
    // An object already pressed gets no second down event.
    if (object && !object->pressed) {
        if (right) {
            object->procRightButtonDown(x - object->originX(), y - object->originY());
        } else {
            object->procLeftButtonDown(x - object->originX(), y - object->originY());
        }
    }
    // The handler may have destroyed the object.
    WindowMouse* captured = press_.getCaptured();
    // Consumed only if the handler left the object pressed and still captured.
    const bool result = captured && captured == object && object->pressed;
    if (object) {
        releaseGuard();
    }
    cursors_.updateWindowCursor();
    return result;
}

bool WindowMouseService::procLeftButtonUp(HWND window, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    bool result = false;
    if (WindowMouse* object = hitTest(window, x, y)) {
        if (object->pressed) {
            // A release that ends a drag is consumed; a plain click is not.
            result = press_.isDragStarted();
            object->procLeftButtonUp(x - object->originX(), y - object->originY());
        }
        releaseGuard();
    }
    cursors_.updateWindowCursor();
    // Sends WM_CAPTURECHANGED, which ends the press.
    ::ReleaseCapture();
    return result;
}

void WindowMouseService::procCaptureChanged()
{
    press_.release();
    cursors_.resetCursor();
    cursors_.updateWindowCursor();
}

void WindowMouseService::handOverToSystemDrag()
{
    press_.cancelDrag();
    // No hover tip comes up under the drag.
    hover_.leaveHover();
    // Sends WM_CAPTURECHANGED, which lets go of the captured object.
    ::ReleaseCapture();
    releaseGuard();
}

void WindowMouseService::hideCursorUntilMove()
{
    // A drag keeps its own cursor.
    if (press_.isDragging()) {
        return;
    }
    cursors_.setCursor(Cursor::Hidden);
    cursors_.updateWindowCursor();
}

} // namespace Window
