/*
 * Registers each WindowMouse with the mouse service found at construction and removes it on
 * destruction. Without a service, the object receives no events and colour picks do nothing. IME
 * result strings reach the object through procChar, one unit at a time.
 */
#include "window/WindowMouse.h"

#include "system/Singleton.h"
#include "window/WindowMouseService.h"

namespace Window {

WindowMouse::WindowMouse(HWND hwnd, const Rect* area, int32_t depth)
    : mouseService(System::Singleton<WindowMouseService>::find()), area(area), origin(area), depth(depth), hwnd(hwnd)
{
    if (mouseService) {
        mouseService->addMouse(this);
    }
}

WindowMouse::~WindowMouse()
{
    if (mouseService) {
        mouseService->removeMouse(this);
    }
}

void WindowMouse::startPickColor()
{
    if (mouseService) {
        mouseService->getColorPick().startPickColor(this);
    }
}

void WindowMouse::procString(const std::wstring& text)
{
    for (const wchar_t unit : text) {
        procChar(unit);
    }
}

} // namespace Window
