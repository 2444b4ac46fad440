#pragma once

#include "window/WindowMouse.h"

#include <cstdint>

namespace Window {

class WindowControlContainer;

// A drawn control: a rectangle placed in its parent's rectangle by four layout values and clipped
// to the parent. Negative x or y count from the parent's right or bottom edge; a width or height
// below 1 stretches to that many pixels before the parent's far edge. UI thread only.
class WindowControl : public WindowMouse {
public:
    WindowControl(WindowControlContainer& container, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                  int32_t layoutHeight);
    // A sub-control of another control, in the parent's container.
    WindowControl(WindowControl& parent, int32_t layoutX, int32_t layoutY, int32_t layoutWidth, int32_t layoutHeight);
    ~WindowControl() override;

    virtual void procPaint() = 0;
    // The rectangle changed.
    virtual void procMove() {}
    // Computes rect and clippedRect from the layout values; controls with children place
    // themselves first, then their children.
    virtual void procPlacement();

    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The translated text two pixels right of the full rectangle, at its top, until hidden.
    void showToolTip(const wchar_t* text) const;

    WindowControlContainer* container;
    Rect clippedRect;
    Rect rect;
    int32_t layoutX;
    int32_t layoutY;
    int32_t layoutWidth;
    int32_t layoutHeight;
    const Rect* parentClipRect;
    const Rect* parentRect;
};

} // namespace Window
