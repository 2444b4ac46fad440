#include "window/WindowMouseService.h"

#include "system/Singleton.h"
#include "window/ImeInput.h"
#include "window/KeyState.h"
#include "window/ShortcutService.h"
#include "window/WindowMouse.h"

#include <imm.h>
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
    if (ime_.associated) {
        detachIme(ime_.window);
    }
    if (keyHoldKey_ == keyHoldFocus && keyHoldObject_) {
        WindowMouse* holder = std::exchange(keyHoldObject_, nullptr);
        holder->procKeyRelease();
    }
    setCursor(Cursor::Arrow);
    updateWindowCursor();
    return true;
}

void WindowMouseService::takeFocus(WindowMouse* object, bool takesIme)
{
    releaseFocus(nullptr);
    focus_ = object;
    object->focused = true;
    if (object->hwnd && ::GetFocus() != object->hwnd) {
        ::SetFocus(object->hwnd);
    }
    if (takesIme) {
        associateImeContext(object->hwnd, ime_);
    }
}

void WindowMouseService::detachIme(HWND window)
{
    ime_.associated = false;
    ime_.window = window;
    if (window) {
        ::ImmAssociateContext(window, nullptr);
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
    const bool released = keyHoldKey_ == keyHoldFocus ? !focus_ : !isKeyDown(keyHoldKey_);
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
    cancelPickColor();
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
    const ULONGLONG now = ::GetTickCount64();
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    // For the double-click time after a wheel event only the object that got it scrolls, so a
    // list that slides under the pointer does not take over the scrolling.
    const bool latchFree = now - lastWheelTime_ > doubleClickTime();
    WindowMouse* object = hitTestIf(window, point.x, point.y, [&](WindowMouse& candidate) {
        return candidate.acceptsWheel && candidate.isWheelEnabled() && (&candidate == lastWheelObject_ || latchFree);
    });
    releaseFocus(object);
    if (object) {
        lastWheelObject_ = object;
        lastWheelTime_ = now;
        object->procMouseWheel(point.x - object->originX(), point.y - object->originY(),
                               GET_WHEEL_DELTA_WPARAM(wParam));
        releaseGuard();
    }
    updateWindowCursor();
    return true;
}

} // namespace Window
