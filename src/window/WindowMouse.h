#pragma once

#include "window/Rect.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace Window {

class WindowMouseService;
struct DropInfo;

// The mouse service's record of the input method: whether the IME context of the window is
// associated, that window, and the font last given to the composition window.
struct ImeState {
    bool associated = true;
    HWND window = nullptr;
    LOGFONTW font{};
};

// Anything inside a framework window that takes mouse, keyboard, IME, file-drop and colour-pick
// events: the mouse service routes each window message to one live object by hit testing.
// Registered with the mouse service from construction to destruction. UI thread only.
class WindowMouse {
public:
    // area: the rectangle hit testing uses, kept by the derived object.
    WindowMouse(HWND hwnd, const Rect* area, int32_t depth);
    virtual ~WindowMouse();
    WindowMouse(const WindowMouse&) = delete;
    WindowMouse& operator=(const WindowMouse&) = delete;

    // Event coordinates are relative to this point: the corner of the full rectangle, so that a
    // control partly clipped by its parent still sees its own coordinates.
    int32_t originX() const { return origin->x; }
    int32_t originY() const { return origin->y; }

    virtual void procMouseMove(int x, int y) {}
    // Mouse position minus the drag origin.
    virtual void procMouseDrag(int dx, int dy) {}
    virtual void procDragCancel() {}
    virtual bool procDragKeyDown(int key) { return false; }
    virtual void procKeyRelease() {}
    virtual void procLeftButtonDown(int x, int y) {}
    virtual void procLeftButtonUp(int x, int y) {}
    virtual void procRightButtonDown(int x, int y) {}
    virtual void procRightButtonUp(int x, int y) {}
    virtual void procMouseEnter() {}
    virtual void procMouseLeave() {}
    virtual void procCaptureLost() {}
    virtual void procMouseWheel(int x, int y, int delta) {}
    virtual bool isWheelEnabled() { return true; }
    virtual bool procKeyDown(int key) { return false; }
    virtual bool procChar(wchar_t character) { return false; }
    // An IME result string: one procChar per UTF-16 unit.
    virtual void procString(const std::wstring& text);
    virtual void procKillFocus(WindowMouse* cause) {}
    virtual void procContextMenu(int x, int y) {}
    // A composition starts while this object has the focus: true when it takes the composition
    // (after placing the composition window, see ImeInput.h).
    virtual bool procFocusIme(ImeState& ime) { return false; }
    virtual bool procDragOver(int x, int y, DropInfo& drop) { return false; }
    virtual bool procDrop(int x, int y, DropInfo& drop) { return false; }
    virtual void procDragLeave() {}
    // rgb: red, green, blue bytes, or null when the pick was cancelled.
    virtual void procPickColor(const uint8_t* rgb) {}
    virtual void procHover() {}

    // Turns the next click into a screen colour pick for this object (procPickColor).
    void startPickColor();

    bool pressed = false;
    bool hovered = false;
    bool focused = false;
    bool acceptsMouse = true;
    bool visible = true;
    bool acceptsContextMenu = false;
    bool acceptsRightButton = false;
    bool acceptsWheel = false;
    bool acceptsDrop = false;
    WindowMouseService* mouseService;
    const Rect* area;
    const Rect* origin;
    int32_t depth;
    HWND hwnd;
};

} // namespace Window
