#include "window/WindowMouseService.h"

#include "system/Singleton.h"
#include "window/ShortcutService.h"
#include "window/WindowMouse.h"

#include <windowsx.h>

#include <utility>

namespace Window {

bool WindowMouseService::releaseFocus(WindowMouse* keep)
{
    if (!focus_ || focus_ == keep) {
        return false;
    }
    WindowMouse* object = focus_;
    focus_ = nullptr;
    if (object->focused) {
        object->focused = false;
        object->procKillFocus(keep);
    }
    if (keyHoldKey_ == keyHoldFocus && keyHoldObject_) {
        WindowMouse* holder = std::exchange(keyHoldObject_, nullptr);
        holder->procKeyRelease();
    }
    setCursor(Cursor::Arrow);
    updateWindowCursor();
    return true;
}

void WindowMouseService::takeFocus(WindowMouse* object)
{
    releaseFocus(nullptr);
    focus_ = object;
    object->focused = true;
    if (object->hwnd && ::GetFocus() != object->hwnd) {
        ::SetFocus(object->hwnd);
    }
}

void WindowMouseService::setKeyHold(WindowMouse* object, int key)
{
    keyHoldObject_ = object;
    keyHoldKey_ = key;
}

void WindowMouseService::checkKeyRelease()
{
    if (!keyHoldObject_) {
        return;
    }
    const bool released = keyHoldKey_ == keyHoldFocus ? !focus_ : ::GetKeyState(keyHoldKey_) >= 0;
    if (released) {
        WindowMouse* holder = std::exchange(keyHoldObject_, nullptr);
        holder->procKeyRelease();
    }
}

void WindowMouseService::procKeyUp(WPARAM wParam)
{
    if (keyHoldObject_ && static_cast<int>(wParam) == keyHoldKey_) {
        WindowMouse* holder = std::exchange(keyHoldObject_, nullptr);
        holder->procKeyRelease();
    }
}

bool WindowMouseService::procKeyDown(HWND window, UINT message, WPARAM wParam)
{
    // A slow handler under auto-repeat: only the last queued repeat is handled.
    MSG queued;
    if (::PeekMessageW(&queued, window, message, message, PM_NOREMOVE) && queued.wParam == wParam) {
        return false;
    }
    const int key = static_cast<int>(wParam);
    auto* shortcuts = System::Singleton<ShortcutService>::instance;
    if (message == WM_SYSKEYDOWN) {
        sysKeyResult_ = shortcuts && shortcuts->executeKey(key);
        return sysKeyResult_;
    }
    if (dragging_ && captured_) {
        if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
            dragStarted_ = true;
        }
        if (captured_->procDragKeyDown(key)) {
            return true;
        }
    }
    if (focus_) {
        return focus_->procKeyDown(key);
    }
    return shortcuts && shortcuts->executeKey(key);
}

bool WindowMouseService::procMouseWheel(HWND window, WPARAM wParam, LPARAM lParam)
{
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    WindowMouse* object = hitTest(window, point.x, point.y);
    if (object && !(object->acceptsWheel && object->isWheelEnabled())) {
        releaseGuard();
        object = nullptr;
    }
    releaseFocus(object);
    if (object) {
        object->procMouseWheel(point.x - object->originX(), point.y - object->originY(),
                               GET_WHEEL_DELTA_WPARAM(wParam));
        releaseGuard();
    }
    updateWindowCursor();
    return true;
}

} // namespace Window
