/*
 * Shows the zoom table as a row of equal segments, the first litCount of them lit, and turns a
 * press, a drag with the button held, or a wheel turn into a zoom handed to zoomCallback. The
 * constructors call procMove so that segmentWidth is set before selectAt divides by it or
 * procPaint draws with it.
 */
#include "control/ZoomGaugeControl.h"

#include "control/ButtonControl.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Control {

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                                   int32_t height, Edit::FrameZoom& zoom, StepZoom stepZoom)
    : WindowControlRenderTarget(container, x, y, width, height), zoom(&zoom), stepZoom_(std::move(stepZoom))
{
    acceptsWheel = true;
    procMove();
}

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                   Edit::FrameZoom& zoom, StepZoom stepZoom)
    : WindowControlRenderTarget(parent, x, y, width, height), zoom(&zoom), stepZoom_(std::move(stepZoom))
{
    acceptsWheel = true;
    procMove();
}

void ZoomGaugeControl::procMove()
{
    segmentCount = static_cast<int>(zoomLevels.size()) - 1;
    // The 27 levels give 26 segments; a width of 140 gives segments of 5 pixels and an offset of
    // (140 - 130) / 2 = 5, centering the row.
    segmentWidth = std::max(rect.width / segmentCount, 1);
    leftOffset = (rect.width - segmentCount * segmentWidth) / 2;
}

void ZoomGaugeControl::selectAt(int x)
{
    // With those sizes x = 7 gives 2 / 5 + 1 = 1, the level 30; a point far to the left gives a
    // negative index that is clamped to 0. The check member is kept from the current zoom.
    const int index = std::clamp((x - leftOffset) / segmentWidth + 1, 0, segmentCount);
    Edit::FrameZoom picked{zoomLevels[static_cast<size_t>(index)], zoom->check};
    applyZoom(std::move(picked));
}

void ZoomGaugeControl::applyZoom(Edit::FrameZoom newZoom)
{
    if (newZoom.value != zoom->value && zoomCallback) {
        zoomCallback(*this, newZoom);
    }
}

void ZoomGaugeControl::procLeftButtonDown(int x, int)
{
    if (mouseService->getPress().getCaptured() == this) {
        // Only a press this control captured starts the drag that procMouseMove follows.
        pressed = true;
    }
    selectAt(x);
}

void ZoomGaugeControl::procMouseMove(int x, int)
{
    if (pressed) {
        selectAt(x);
    }
}

void ZoomGaugeControl::procMouseWheel(int, int, int delta)
{
    if (stepZoom_) {
        // Only the wheel's direction counts: one step per wheel message, whatever its size.
        applyZoom(stepZoom_(zoom->value, delta > 0 ? 1 : -1));
    }
}

void ZoomGaugeControl::procHover()
{
    showToolTipAtCursor(L"レイヤー表示の拡大率を変更");
}

void ZoomGaugeControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Background));
    ID2D1SolidColorBrush* lit = solidBrush(hovered ? Brush::ZoomGaugeHover : Brush::ZoomGauge);
    ID2D1SolidColorBrush* off = solidBrush(hovered ? Brush::ZoomGaugeOffHover : Brush::ZoomGaugeOff);
    for (int i = 0; i < segmentCount; ++i) {
        fillRectangle(leftOffset + i * segmentWidth, 2, leftOffset + (i + 1) * segmentWidth - 1, clippedRect.height - 2,
                      i < litCount ? lit : off);
    }
}

} // namespace Control
