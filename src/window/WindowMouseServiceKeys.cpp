#include "window/WindowMouseService.h"

#include "system/Singleton.h"
#include "window/ShortcutService.h"
#include "window/WindowMouse.h"

#include <windowsx.h>

namespace Window {

bool WindowMouseService::procKeyDown(HWND window, UINT message, WPARAM wParam)
{
    // A slow handler under auto-repeat: only the last queued repeat is handled.
    MSG queued;
    if (::PeekMessageW(&queued, window, message, message, PM_NOREMOVE) && queued.wParam == wParam) {
        return false;
    }
    colorPick_.cancelPickColor();
    const int key = static_cast<int>(wParam);
    auto* shortcuts = System::Singleton<ShortcutService>::find();
    if (message == WM_SYSKEYDOWN) {
        sysKeyResult_ = shortcuts && shortcuts->executeKey(key);
        return sysKeyResult_;
    }
    WindowMouse* captured = press_.getCaptured();
    if (press_.isDragging() && captured) {
        if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
            press_.markDragStarted();
        }
        if (captured->procDragKeyDown(key)) {
            return true;
        }
    }
    if (WindowMouse* focus = keyboard_.getFocus()) {
        return focus->procKeyDown(key);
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
    const bool latchFree = now - lastWheelTime_ > MousePress::doubleClickTime();
    WindowMouse* object = hitTestIf(window, point.x, point.y, [&](WindowMouse& candidate) {
        return candidate.acceptsWheel && candidate.isWheelEnabled() && (&candidate == lastWheelObject_ || latchFree);
    });
    keyboard_.releaseFocus(object);
    if (object) {
        lastWheelObject_ = object;
        lastWheelTime_ = now;
        object->procMouseWheel(point.x - object->originX(), point.y - object->originY(),
                               GET_WHEEL_DELTA_WPARAM(wParam));
        releaseGuard();
    }
    cursors_.updateWindowCursor();
    return true;
}

} // namespace Window
