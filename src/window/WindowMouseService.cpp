#include "window/WindowMouseService.h"

#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "window/DropTarget.h"
#include "window/KeyState.h"
#include "window/ProgramCursors.h"
#include "window/ToolTips.h"
#include "window/WindowDocument.h"
#include "window/WindowMouse.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace Window {

namespace {

using MouseCursor = WindowMouseService::MouseCursor;

// Indexed by WindowMouseService::Cursor; rows 10 to 12 are the program's own cursors.
std::array<MouseCursor, 15> cursorTable{{
    {nullptr, true},
    {IDC_ARROW, true},
    {IDC_SIZEWE, true},
    {IDC_SIZENS, true},
    {IDC_SIZEALL, true},
    {IDC_HAND, true},
    {IDC_IBEAM, true},
    {IDC_NO, true},
    {IDC_WAIT, true},
    {IDC_APPSTARTING, true},
    {nullptr, false, nullptr, &makeSlideHorizontalCursor},
    {nullptr, false, nullptr, &makeSlideVerticalCursor},
    {nullptr, false, nullptr, &makePickColorCursor},
    {MAKEINTRESOURCEW(32652), true, IDC_SIZENS},
    {MAKEINTRESOURCEW(32653), true, IDC_SIZEWE},
}};

MouseCursor* tableEntry(WindowMouseService::Cursor cursor)
{
    return &cursorTable[static_cast<size_t>(cursor)];
}

bool altClickIsRightClick()
{
    return WindowDocument::get().altClickIsRightClick();
}

struct DragLimits {
    int width;
    int height;
    ULONGLONG doubleClickTime;
};

DragLimits dragLimits()
{
    if (const auto* settings = System::Singleton<Setting::SettingService>::instance) {
        return {std::max(1, settings->system.dragWidth), std::max(1, settings->system.dragHeight),
                static_cast<ULONGLONG>(settings->system.doubleClickTimeMs)};
    }
    return {std::max(1, ::GetSystemMetrics(SM_CXDRAG)), std::max(1, ::GetSystemMetrics(SM_CYDRAG)),
            ::GetDoubleClickTime()};
}

} // namespace

ULONGLONG WindowMouseService::doubleClickTime()
{
    return dragLimits().doubleClickTime;
}

void WindowMouseService::attachWindow(HWND mainWindow)
{
    mainWindow_ = mainWindow;
    defaultCursor_ = tableEntry(Cursor::Arrow);
    cursor_ = defaultCursor_;
}

void WindowMouseService::addMouse(WindowMouse* object)
{
    objects_.push_back(object);
}

void WindowMouseService::removeMouse(WindowMouse* object)
{
    const auto found = std::find(objects_.begin(), objects_.end(), object);
    if (found != objects_.end()) {
        *found = objects_.back();
        objects_.pop_back();
    }
    for (WindowMouse** reference : {&captured_, &hovered_, &lastLeftPressed_, &focus_, &keyHoldObject_,
                                    &pickColorTarget_, &lastWheelObject_, &dragOver_}) {
        if (*reference == object) {
            *reference = nullptr;
        }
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
    WindowMouse* result = captured_;
    if (!result) {
        WindowMouse* winner = nullptr;
        int winnerDistance = 0;
        for (WindowMouse* object : objects_) {
            if (object->hwnd != window || !object->visible || !object->area->contains(x, y) ||
                (filter && !filter(*object))) {
                continue;
            }
            const Rect& area = *object->area;
            const int distance = std::abs(area.x + area.width / 2 - x) + std::abs(area.y + area.height / 2 - y);
            if (!winner || object->depth > winner->depth ||
                (object->depth == winner->depth && distance < winnerDistance)) {
                winner = object;
                winnerDistance = distance;
            }
        }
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
        messageKeys_ = LOWORD(wParam);
    }
    switch (message) {
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
        leaveHover();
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
        cancelPickColor();
        procButtonDown(window, WM_RBUTTONDOWN, wParam, lParam);
        ::SetCapture(window);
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
        if (hovered_ && !hovered_->pressed) {
            hovered_->procHover();
        }
        return true;
    case WM_MOUSEWHEEL:
        return procMouseWheel(window, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            checkKeyRelease();
        } else {
            // Switching to another program while a pick runs picks the pixel under the pointer.
            endPickColor();
        }
        return false;
    case WM_KILLFOCUS:
        releaseFocus(nullptr);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return procKeyDown(window, message, wParam);
    case WM_KEYUP:
        procKeyUp(wParam);
        return false;
    case WM_CHAR:
        return focus_ && focus_->procChar(static_cast<wchar_t>(LOWORD(wParam)));
    case WM_SYSCHAR:
        return sysKeyResult_;
    case WM_IME_STARTCOMPOSITION:
        procImeStartComposition(window);
        return false;
    case WM_IME_COMPOSITION:
        procImeComposition(lParam);
        return false;
    case WM_IME_CHAR:
        // The result string already went to the focus as a whole.
        return true;
    case DropTarget::dragOverMessage:
    case DropTarget::dropMessage:
    case DropTarget::dragEndMessage:
        procFileDrag(window, message, lParam);
        return true;
    default:
        return false;
    }
}

bool WindowMouseService::procMouseMove(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (lParam != lastMovePosition_) {
        ToolTips::hideOnMouseMove();
    }
    if (dragging_ && cursor_ == tableEntry(Cursor::Hidden) && dragStarted_) {
        if (pinHiddenCursor()) {
            return true;
        }
    } else {
        if (lParam == lastMovePosition_) {
            return true;
        }
        lastMovePosition_ = lParam;
    }
    if (pickColorTarget_) {
        updateWindowCursor();
        return true;
    }
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    if (dragging_) {
        if (!dragStarted_) {
            const int dx = std::abs(x - GET_X_LPARAM(lastDownPosition_));
            const int dy = std::abs(y - GET_Y_LPARAM(lastDownPosition_));
            if (dx == 0 && dy == 0) {
                return true;
            }
            const DragLimits limits = dragLimits();
            if (dx < limits.width && dy < limits.height &&
                ::GetTickCount64() - lastDownTime_ < limits.doubleClickTime) {
                return true;
            }
            dragStarted_ = true;
        }
        if (WindowMouse* object = hitTest(window, x, y)) {
            if (object->pressed) {
                object->procMouseDrag(x - dragOriginX_, y - dragOriginY_);
            }
            releaseGuard();
        }
        updateWindowCursor();
        return true;
    }

    cursor_ = defaultCursor_;
    WindowMouse* object = hitTest(window, x, y);
    if (object != hovered_) {
        leaveHover();
        if (object) {
            hovered_ = object;
            object->hovered = true;
            object->procMouseEnter();
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, window, HOVER_DEFAULT};
            ::TrackMouseEvent(&track);
        }
    }
    // The object may have been destroyed by its enter handler.
    if (object && object == hovered_) {
        object->procMouseMove(x - object->originX(), y - object->originY());
    }
    if (object) {
        releaseGuard();
    }
    updateWindowCursor();
    return true;
}

bool WindowMouseService::pinHiddenCursor()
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

void WindowMouseService::procButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ToolTips::hideOnMouseMove();
    if (::GetFocus() != window) {
        ::SetFocus(window);
    }
    const ULONGLONG now = ::GetTickCount64();
    if (message == lastDownMessage_ && now - lastDownTime_ < dragLimits().doubleClickTime &&
        lParam == lastDownPosition_) {
        doubleClick_ = true;
        return;
    }
    lastDownMessage_ = message;
    lastDownTime_ = now;
    lastDownPosition_ = lParam;
    doubleClick_ = false;
    if (lParam != lastMovePosition_) {
        procMouseMove(window, wParam, lParam);
    }
}

bool WindowMouseService::procLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam)
{
    // The click that ends a pick goes no further.
    if (endPickColor()) {
        return false;
    }
    procButtonDown(window, WM_LBUTTONDOWN, wParam, lParam);
    ::SetCapture(window);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    if (altClickIsRightClick() && isKeyDown(VK_MENU)) {
        return procRightButtonDown(window, x, y);
    }
    WindowMouse* object = hitTest(window, x, y);
    lastLeftPressed_ = object;
    releaseFocus(object);
    return pressObject(object, x, y, false);
}

bool WindowMouseService::pressObject(WindowMouse* object, int x, int y, bool right)
{
    if (object != captured_) {
        loseCapture();
        captured_ = object;
    }
    if (object && !object->pressed) {
        if (right) {
            object->procRightButtonDown(x - object->originX(), y - object->originY());
        } else {
            object->procLeftButtonDown(x - object->originX(), y - object->originY());
        }
    }
    // The handler may have destroyed the object.
    const bool result = captured_ && captured_ == object && object->pressed;
    if (object) {
        releaseGuard();
    }
    updateWindowCursor();
    return result;
}

bool WindowMouseService::procLeftButtonUp(HWND window, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    bool result = false;
    if (WindowMouse* object = hitTest(window, x, y)) {
        if (object->pressed) {
            result = dragStarted_;
            object->procLeftButtonUp(x - object->originX(), y - object->originY());
        }
        releaseGuard();
    }
    updateWindowCursor();
    // Sends WM_CAPTURECHANGED, which ends the press.
    ::ReleaseCapture();
    return result;
}

void WindowMouseService::procCaptureChanged()
{
    if (captured_) {
        loseCapture();
        captured_ = nullptr;
    }
    dragging_ = false;
    cursor_ = defaultCursor_;
    updateWindowCursor();
}

void WindowMouseService::loseCapture()
{
    WindowMouse* previous = captured_;
    dragging_ = false;
    if (previous && previous->pressed) {
        previous->pressed = false;
        previous->procCaptureLost();
    }
}

void WindowMouseService::leaveHover()
{
    if (hovered_ && hovered_->hovered) {
        hovered_->hovered = false;
        WindowMouse* left = hovered_;
        hovered_ = nullptr;
        TRACKMOUSEEVENT track{sizeof(track), TME_CANCEL | TME_LEAVE | TME_HOVER, left->hwnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&track);
        // A tip shown over the control goes with the pointer.
        ToolTips::hide();
        left->procMouseLeave();
    }
    hovered_ = nullptr;
}

void WindowMouseService::beginDrag(int originX, int originY, Cursor cursor)
{
    if (captured_) {
        captured_->pressed = true;
        dragging_ = true;
        dragStarted_ = false;
        dragOriginX_ = originX + captured_->originX();
        dragOriginY_ = originY + captured_->originY();
    }
    setCursor(cursor);
    if (cursor == Cursor::Hidden) {
        ::GetCursorPos(&savedCursorPos_);
    }
}

void WindowMouseService::moveDragOrigin(int x, int y)
{
    dragOriginX_ = x;
    dragOriginY_ = y;
}

void WindowMouseService::cancelDrag()
{
    WindowMouse* object = captured_;
    if (object) {
        object->pressed = false;
    }
    if (std::exchange(dragging_, false) && object) {
        object->procDragCancel();
    }
    cursor_ = defaultCursor_;
    updateWindowCursor();
}

void WindowMouseService::handOverToSystemDrag()
{
    cancelDrag();
    // No hover tip comes up under the drag.
    leaveHover();
    // Sends WM_CAPTURECHANGED, which lets go of the captured object.
    ::ReleaseCapture();
    releaseGuard();
}

void WindowMouseService::setDefaultCursor(Cursor cursor)
{
    defaultCursor_ = tableEntry(cursor);
}

void WindowMouseService::setCursor(Cursor cursor)
{
    cursor_ = tableEntry(cursor);
}

void WindowMouseService::hideCursorUntilMove()
{
    if (dragging_) {
        return;
    }
    setCursor(Cursor::Hidden);
    updateWindowCursor();
}

void WindowMouseService::updateWindowCursor()
{
    if (!cursor_ || cursor_ == appliedCursor_) {
        return;
    }
    appliedCursor_ = cursor_;
    MouseCursor& entry = *cursor_;
    if (!entry.handle && entry.make) {
        entry.handle = entry.make();
    }
    if (!entry.handle && entry.name) {
        const HINSTANCE module = entry.system ? nullptr : ::GetModuleHandleW(nullptr);
        entry.handle = ::LoadCursorW(module, entry.name);
        if (!entry.handle && entry.fallback) {
            entry.handle = ::LoadCursorW(nullptr, entry.fallback);
        }
        // A cursor the system lacks must not end a drag with an exception: the arrow stands in.
        if (!entry.handle) {
            const System::Exception error = System::Exception::fromLastError(
                "LoadCursor", "Window::WindowMouseService::MouseCursor::updateWindowCursor");
            System::Log::warn("Window::WindowMouseService::updateWindowCursor", "%s", error.what());
            entry.handle = ::LoadCursorW(nullptr, IDC_ARROW);
        }
    }
    ::SetCursor(entry.handle);
    if (mainWindow_) {
        ::SetClassLongPtrW(mainWindow_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(entry.handle));
    }
}

} // namespace Window
