#pragma once

#include "window/WindowControl.h"
#include "window/WindowMouse.h"

namespace Control {

// The draggable part of a control (a scroll bar's thumb, a track bar's knob): hit before the
// control at depth 300 over its own rectangle, and repainting the control as its state changes.
class ThumbMouse : public Window::WindowMouse {
public:
    explicit ThumbMouse(Window::WindowControl& control) : WindowMouse(control.hwnd, &thumbRect, 300), control_(control)
    {
    }

    void procMouseEnter() override { control_.procPaint(); }
    void procMouseLeave() override { control_.procPaint(); }
    void procCaptureLost() override { control_.procPaint(); }

    Window::Rect thumbRect;

private:
    Window::WindowControl& control_;
};

} // namespace Control
