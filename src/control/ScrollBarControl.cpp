/*
 * Paints a scroll bar and turns input on it into requested positions. procMove splits the clipped
 * rect into two arrow buttons and a track between them. updateThumb converts startRatio and
 * endRatio into pixel extents on that track and into the thumb's hit rect. Arrows, track clicks,
 * the wheel and thumb drags all go through scrollTo, which clamps and calls scrollCallback only
 * when the start would change. The owner then commits with setPosition, which recomputes the
 * ratios and the thumb.
 */
#include "control/ScrollBarControl.h"

#include "control/ButtonControl.h"
#include "media/VectorIcon.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

ScrollBarControl::ScrollBarControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width)
    : WindowControlRenderTarget(container, x, y, width, 0)
{
    initialize();
}

ScrollBarControl::ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height)
{
    initialize();
}

ScrollBarControl::~ScrollBarControl() = default;

void ScrollBarControl::initialize()
{
    acceptsWheel = true;
    // The orientation guessed from the rect is overridden when a layout size is below 1. Only
    // those two cases give the arrows icons.
    vertical = rect.width < rect.height;
    if (layoutHeight < 1) {
        vertical = true;
        firstArrow.icon = &Media::Icons::triangleUp;
        secondArrow.icon = &Media::Icons::triangleDown;
    } else if (layoutWidth < 1) {
        vertical = false;
        firstArrow.icon = &Media::Icons::triangleLeft;
        secondArrow.icon = &Media::Icons::play;
    }
    // Holding an arrow repeats these calls, one step per click.
    firstArrow.clickCallback = [this](ButtonControl&) { scrollTo(start - step); };
    secondArrow.clickCallback = [this](ButtonControl&) { scrollTo(start + step); };
    // The arrows and track are laid out once at construction.
    procMove();
}

void ScrollBarControl::setPosition(int newStart, int newEnd)
{
    // The range is inclusive, hence the +1 in span. With minimum 0 and maximum 500,
    // setPosition(300, 500) gives a span of 501, startRatio 300/501 ≈ 0.599 and endRatio 1.
    start = std::clamp(newStart, minimum, std::max(minimum, maximum));
    end = std::clamp(newEnd, start, std::max(start, maximum));
    const float span = float(maximum) - float(minimum) + 1.0f;
    startRatio = float(start - minimum) / span;
    endRatio = (float(end) - float(minimum) + 1.0f) / span;
    updateThumb();
}

void ScrollBarControl::scrollTo(int position)
{
    // With maximum 500 and a window of 200, the last start is 300, and scrollTo(350) becomes 300.
    const int last = maximum - (end - start);
    if (position > last) {
        position = last;
    } else {
        position = std::max(position, minimum);
    }
    if (position != start) {
        scrollCallback(*this, position);
    }
}

void ScrollBarControl::setCenterRatio(float ratio)
{
    const int window = end - start;
    // A window that already covers the range has no room to move.
    if (window >= maximum - minimum) {
        return;
    }
    // With range 0..99, window 20 and ratio 0.5, the start is round(100 × 0.5 − 10), which is 40.
    // setPosition is used directly, so no callback fires.
    const int a = int(std::lround(float(maximum - minimum + 1) * ratio - float(window) / 2.0f));
    int newStart = minimum + a;
    if (newStart + window > maximum) {
        newStart = maximum - window;
    }
    newStart = std::max(newStart, minimum);
    setPosition(newStart, newStart + window);
}

void ScrollBarControl::updateThumb()
{
    // The thumb reaches 3 px past its ratios at each end. Track 100 with ratios 0.2 and 0.4 gives
    // 17..43.
    thumbStart = float(trackLength) * startRatio - 3.0f;
    thumbEnd = float(trackLength) * endRatio + 3.0f;
    // The hit rect is offset by the first arrow and one pixel longer than the drawn thumb.
    const int along = arrowSize + int(std::lround(thumbStart));
    const int length = int(std::lround(thumbEnd - thumbStart)) + 1;
    Window::Rect& hit = bar.thumbRect;
    if (vertical) {
        hit = {clippedRect.x, clippedRect.y + along, clippedRect.width, length};
    } else {
        hit = {clippedRect.x + along, clippedRect.y, length, clippedRect.height};
    }
}

void ScrollBarControl::procMove()
{
    const int w = clippedRect.width;
    const int h = clippedRect.height;
    const int x = clippedRect.x;
    const int y = clippedRect.y;
    if (vertical) {
        // The arrow is as long as the bar is thick but at most half the length minus 3. It is 0
        // when half the length is under 3. Width 16 and height 200 give arrows of 16 and a track
        // of 168.
        arrowSize = h / 2 < 3 ? 0 : std::min(w, h / 2 - 3);
        trackLength = std::max(h - 2 * arrowSize, 0);
        firstArrow.setRect(x, y, x + w, y + arrowSize);
        secondArrow.setRect(x, y + h - arrowSize, x + w, y + h);
    } else {
        arrowSize = w / 2 < 3 ? 0 : std::min(h, w / 2 - 3);
        trackLength = std::max(w - 2 * arrowSize, 0);
        firstArrow.setRect(x, y, x + arrowSize, y + h);
        secondArrow.setRect(x + w - arrowSize, y, x + w, y + h);
    }
    updateThumb();
}

void ScrollBarControl::procLeftButtonDown(int x, int y)
{
    // p is measured along the track. A click before the thumb's centre pages back by one window,
    // to `start - (end - start)`, and any other click pages forward so that the old end becomes
    // the start.
    const float p = float((vertical ? y : x) - arrowSize);
    if (p < (thumbStart + thumbEnd) / 2.0f) {
        scrollTo(2 * start - end);
    } else {
        scrollTo(end);
    }
}

void ScrollBarControl::procMouseWheel(int, int, int delta)
{
    // A negative or zero delta steps forward, a positive delta steps back.
    scrollTo(delta <= 0 ? start + step : start - step);
}

void ScrollBarControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const Window::Rect& visible = clippedRect;
    const DrawScope scope(*this, visible.x, visible.y, visible.x + visible.width, visible.y + visible.height, true);
    fillBackground(solidBrush(Brush::Background));
    firstArrow.procPaint();
    secondArrow.procPaint();
    const int thickness = vertical ? visible.width : visible.height;
    // The thumb is inset from both sides by 20% of the thickness, and by at least 0.5. A bar 16
    // thick gets an inset of 3.2.
    const float g = std::max(0.2f * float(thickness), 0.5f);
    ID2D1SolidColorBrush* brush =
        stateBodyBrush(*this, {.enabled = acceptsMouse, .pressed = bar.pressed, .hovered = bar.hovered});
    if (vertical) {
        const DrawScope track(*this, 0, arrowSize, visible.width, arrowSize + trackLength, false);
        owner->target->FillRectangle(D2D1::RectF(float(drawRect.x) + g, float(drawRect.y) + thumbStart,
                                                 float(drawRect.x + thickness) - g, float(drawRect.y) + thumbEnd),
                                     brush);
    } else {
        const DrawScope track(*this, arrowSize, 0, arrowSize + trackLength, visible.height, false);
        owner->target->FillRectangle(D2D1::RectF(float(drawRect.x) + thumbStart, float(drawRect.y) + g,
                                                 float(drawRect.x) + thumbEnd, float(drawRect.y + thickness) - g),
                                     brush);
    }
}

ScrollBarControl::BarMouse::BarMouse(ScrollBarControl& owner) : ThumbMouse(owner), owner_(owner) {}

void ScrollBarControl::BarMouse::procLeftButtonDown(int x, int y)
{
    mouseService->getPress().beginDrag(x, y, Window::Cursor::Arrow);
    // Drags are measured from the start held at the press.
    owner_.dragStart = owner_.start;
    owner_.procPaint();
}

void ScrollBarControl::BarMouse::procMouseDrag(int dx, int dy)
{
    if (owner_.trackLength > 0) {
        // Pixels are scaled by range over track length. A range of 500 on a 250-pixel track turns
        // a 10-pixel drag into 20, and the int cast truncates toward zero.
        const float moved =
            float(owner_.maximum - owner_.minimum) * float(owner_.vertical ? dy : dx) / float(owner_.trackLength);
        owner_.scrollTo(int(moved) + owner_.dragStart);
    }
}

} // namespace Control
