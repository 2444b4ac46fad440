/*
 * Places drawn controls inside their parent's rectangle and clips them to the parent's visible
 * rectangle. Each control adds itself to its container's list when built and removes itself when
 * destroyed. The container's layout pass calls procPlacement, which resolves the four layout
 * values against the parent rectangle and hands the edges to setRect.
 */
#include "window/WindowControl.h"

#include "window/ToolTips.h"
#include "window/WindowClient.h"
#include "window/WindowControlContainer.h"

#include <algorithm>

namespace Window {

namespace {

// Pins value into the range low to low + length, e.g. 150 with low 100 and length 40 gives 140.
int32_t clampInto(int32_t value, int32_t low, int32_t length)
{
    return std::clamp(value, low, low + length);
}

} // namespace

WindowControl::WindowControl(WindowControlContainer& container, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                             int32_t layoutHeight)
    : WindowMouse(container.client->hwnd, &clippedRect, container.depth + 1), container(&container), layoutX(layoutX),
      layoutY(layoutY), layoutWidth(layoutWidth), layoutHeight(layoutHeight), parentClipRect(container.clipRect),
      parentRect(&container.area)
{
    // The mouse side holds pointers to the clipped and full rectangles, so it follows every later
    // placement without registering again.
    origin = &rect;
    container.controls.push_back(this);
    // Derived overrides are not constructed yet, so only this class's placement runs here; an
    // override takes effect at the container's next layout pass.
    WindowControl::procPlacement();
}

// A sub-control is placed in and clipped to the parent control's rectangles but sits in the
// parent's container after the parent, so the parent is placed first.
WindowControl::WindowControl(WindowControl& parent, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                             int32_t layoutHeight)
    : WindowMouse(parent.container->client->hwnd, &clippedRect, parent.depth + 1), container(parent.container),
      layoutX(layoutX), layoutY(layoutY), layoutWidth(layoutWidth), layoutHeight(layoutHeight),
      parentClipRect(&parent.clippedRect), parentRect(&parent.rect)
{
    origin = &rect;
    container->controls.push_back(this);
    WindowControl::procPlacement();
}

WindowControl::~WindowControl()
{
    // Unregisters so the container never calls a destroyed control.
    std::erase(container->controls, this);
}

void WindowControl::procPlacement()
{
    const Rect& parent = *parentRect;
    // A negative offset counts from the far edge: parent x 10 and width 200 with layoutX -50 gives
    // left 160.
    const int32_t baseX = layoutX < 0 ? parent.x + parent.width : parent.x;
    const int32_t baseY = layoutY < 0 ? parent.y + parent.height : parent.y;
    const int32_t left = layoutX + baseX;
    const int32_t top = layoutY + baseY;
    // With that parent, layoutWidth 30 gives right 190, while layoutWidth -10 gives right max(160,
    // 200) = 200; the max keeps the width from going negative.
    const int32_t right = layoutWidth >= 1 ? left + layoutWidth : std::max(left, parent.x + parent.width + layoutWidth);
    const int32_t bottom =
        layoutHeight >= 1 ? top + layoutHeight : std::max(top, parent.y + parent.height + layoutHeight);
    setRect(left, top, right, bottom);
}

void WindowControl::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // rect keeps the full size. A control wholly outside the clip gets width zero: left 300 and
    // right 350 against clip x 0, width 200 give x 200, width 0.
    rect = {left, top, right - left, bottom - top};
    const Rect& clip = *parentClipRect;
    clippedRect.x = clampInto(left, clip.x, clip.width);
    clippedRect.y = clampInto(top, clip.y, clip.height);
    clippedRect.width = clampInto(right, clip.x, clip.width) - clippedRect.x;
    clippedRect.height = clampInto(bottom, clip.y, clip.height) - clippedRect.y;
}

void WindowControl::showToolTip(const wchar_t* text) const
{
    POINT point{rect.x + rect.width + 2, rect.y};
    ::ClientToScreen(hwnd, &point);
    ToolTips::show(point, text, 0);
}

} // namespace Window
