/*
 * Follows one mouse press from button-down to release: the captured object, double clicks, the
 * drag threshold and origin, and a hidden-cursor drag that pins the pointer. Drag limits come from
 * the settings service when it exists, else from the system. The object's pressed flag tells
 * whether it still owes procCaptureLost; forget clears the raw pointers to an object.
 */
#include "window/MousePress.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/WindowMouse.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Window {

namespace {

struct DragLimits {
    int width;
    int height;
    ULONGLONG doubleClickTime;
};

DragLimits dragLimits()
{
    if (const auto* settings = System::Singleton<Setting::SettingService>::find()) {
        // Width and height are at least 1, so the threshold test has a rectangle to leave.
        return {std::max(1, settings->system.dragWidth), std::max(1, settings->system.dragHeight),
                static_cast<ULONGLONG>(settings->system.doubleClickTimeMs)};
    }
    return {std::max(1, ::GetSystemMetrics(SM_CXDRAG)), std::max(1, ::GetSystemMetrics(SM_CYDRAG)),
            ::GetDoubleClickTime()};
}

} // namespace

ULONGLONG MousePress::doubleClickTime()
{
    return dragLimits().doubleClickTime;
}

void MousePress::beginDrag(int originX, int originY, Cursor cursor)
{
    if (captured_) {
        captured_->pressed = true;
        dragging_ = true;
        dragStarted_ = false;
        // The origin is kept in window coordinates: the local point plus the captured object's
        // origin.
        dragOriginX_ = originX + captured_->originX();
        dragOriginY_ = originY + captured_->originY();
    }
    cursors_.setCursor(cursor);
    if (cursor == Cursor::Hidden) {
        ::GetCursorPos(&savedCursorPos_);
    }
}

void MousePress::moveDragOrigin(int x, int y)
{
    dragOriginX_ = x;
    dragOriginY_ = y;
}

void MousePress::cancelDrag()
{
    WindowMouse* object = captured_;
    if (object) {
        object->pressed = false;
    }
    // exchange clears the flag first, so procDragCancel runs once per drag.
    if (std::exchange(dragging_, false) && object) {
        object->procDragCancel();
    }
    cursors_.resetCursor();
    cursors_.updateWindowCursor();
}

bool MousePress::recordDown(UINT message, LPARAM position)
{
    const ULONGLONG now = ::GetTickCount64();
    // Same button, same packed position to the pixel, within the double-click time. A second press
    // 300 ms after the first, with a 500 ms limit, is a double click.
    if (message == lastDownMessage_ && now - lastDownTime_ < dragLimits().doubleClickTime &&
        position == lastDownPosition_) {
        doubleClick_ = true;
        return false;
    }
    lastDownMessage_ = message;
    lastDownTime_ = now;
    lastDownPosition_ = position;
    doubleClick_ = false;
    return true;
}

void MousePress::capture(WindowMouse* object)
{
    // Capturing the same object again keeps its press.
    if (object != captured_) {
        loseCapture();
        captured_ = object;
    }
}

void MousePress::release()
{
    if (captured_) {
        loseCapture();
        captured_ = nullptr;
    }
    dragging_ = false;
}

void MousePress::loseCapture()
{
    WindowMouse* previous = captured_;
    dragging_ = false;
    // pressed is cleared before the handler runs, so procCaptureLost comes once per press.
    if (previous && previous->pressed) {
        previous->pressed = false;
        previous->procCaptureLost();
    }
}

bool MousePress::passesThreshold(int x, int y)
{
    if (dragStarted_) {
        return true;
    }
    const int dx = std::abs(x - GET_X_LPARAM(lastDownPosition_));
    const int dy = std::abs(y - GET_Y_LPARAM(lastDownPosition_));
    // A move to the press point itself never starts a drag.
    if (dx == 0 && dy == 0) {
        return false;
    }
    const DragLimits limits = dragLimits();
    // With drag limits of 4 by 4 and a 500 ms time, moving 3 pixels within 500 ms of the press
    // does not count. The same move later does count, and so does moving 4 pixels.
    if (dx < limits.width && dy < limits.height && ::GetTickCount64() - lastDownTime_ < limits.doubleClickTime) {
        return false;
    }
    // Once started, every later move counts until beginDrag clears the flag.
    dragStarted_ = true;
    return true;
}

bool MousePress::pinHiddenCursor()
{
    POINT current{};
    ::GetCursorPos(&current);
    if (current.x == savedCursorPos_.x && current.y == savedCursorPos_.y) {
        return false;
    }
    // Only the horizontal movement counts; the move SetCursorPos makes arrives at the pinned
    // point and carries the grown displacement.
    dragOriginX_ += savedCursorPos_.x - current.x;
    ::SetCursorPos(savedCursorPos_.x, savedCursorPos_.y);
    return true;
}

void MousePress::forget(WindowMouse* object)
{
    for (WindowMouse** reference : {&captured_, &lastLeftPressed_}) {
        if (*reference == object) {
            *reference = nullptr;
        }
    }
}

} // namespace Window
