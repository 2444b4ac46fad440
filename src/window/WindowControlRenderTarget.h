#pragma once

#include "window/WindowControl.h"
#include "window/WindowDrawTarget.h"

#include <cstdint>

namespace Window {

// A drawn control bound to the render target of the window its panel lives in. UI thread only.
class WindowControlRenderTarget : public WindowControl, public WindowDrawTarget {
public:
    WindowControlRenderTarget(WindowControlContainer& container, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                              int32_t layoutHeight);
    WindowControlRenderTarget(WindowControl& parent, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                              int32_t layoutHeight);

    // Asks again for leave and hover notices while this control is hovered, so that a changed
    // sub-item gets its own hover (tooltips of sub-items).
    void trackMouseLeave() const;

protected:
    // Opens a draw over the visible rectangle with the origin at the full rectangle's corner,
    // so that drawing coordinates are relative to the control.
    class PaintScope {
    public:
        explicit PaintScope(WindowControlRenderTarget& control);
        PaintScope(const PaintScope&) = delete;
        PaintScope& operator=(const PaintScope&) = delete;

    private:
        DrawScope scope_;
    };
    // Visible with a visible rectangle of positive size.
    bool canPaint() const { return visible && clippedRect.width > 0 && clippedRect.height > 0; }
};

} // namespace Window
