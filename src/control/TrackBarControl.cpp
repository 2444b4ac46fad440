/*
 * Draws a seek bar: an integer value shown as a knob on a track, a first range shaded across the
 * full height with marks at its ends, and a second range laid on the track. Every setter clamps
 * its input and ends in updateLayout, which turns the value into the knob's offset and hit
 * rectangle. Presses on the bar and drags of the knob only call requestValue; the knob moves when
 * the owner answers with setValue.
 */
#include "control/TrackBarControl.h"

#include "control/ButtonControl.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

TrackBarControl::TrackBarControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                                 int32_t height)
    : WindowControlRenderTarget(container, x, y, width, height)
{
    updateLayout();
}

TrackBarControl::TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height)
{
    updateLayout();
}

// One is added to the span, so for 0..99 the value 50 gives 0.5 and 99 gives 0.99; with both
// bounds at 0 the divisor is still 1.
float TrackBarControl::ratio(int position) const
{
    return float(position - minimum) / (float(maximum) - float(minimum) + 1.0f);
}

void TrackBarControl::setMax(int m)
{
    minimum = std::min(m, 0);
    maximum = std::max(m, 0);
    // The value is clamped before the range setters run, since each of them ends in updateLayout,
    // which places the knob from the value.
    value = std::clamp(value, minimum, maximum);
    setFirstRange(firstStart, firstEnd);
    setSecondRange(secondStart, secondEnd);
}

void TrackBarControl::setValue(int newValue)
{
    value = std::clamp(newValue, minimum, maximum);
    updateLayout();
}

void TrackBarControl::setFirstRange(int start, int end)
{
    firstStart = std::clamp(start, minimum, maximum);
    // The end is held at or above the start: start 10 with end 5 stores 10..10, an empty range
    // that procPaint skips.
    firstEnd = std::clamp(end, firstStart, maximum);
    updateLayout();
}

void TrackBarControl::setSecondRange(int start, int end)
{
    secondStart = std::clamp(start, minimum, maximum);
    secondEnd = std::clamp(end, secondStart, maximum);
    updateLayout();
}

void TrackBarControl::requestValue(int requested)
{
    requested = std::clamp(requested, minimum, maximum);
    if (requested != value && valueCallback) {
        valueCallback(*this, requested);
    }
}

void TrackBarControl::updateLayout()
{
    const int h = clippedRect.height;
    const int w = clippedRect.width;
    // For a height of 24: margin 3, radius (24 - 6) * 0.2 = 3.6 and knob width lround(7.2) = 7, so
    // a width of 200 leaves a 193-pixel track for the knob's left edge.
    margin = float(h) * 0.125f;
    radius = std::max((float(h) - 2.0f * margin) * 0.2f, 3.0f);
    const int d = int(std::lround(2.0f * radius));
    trackLength = w - d;
    valueRatio = ratio(value);
    knobPosition = float(trackLength) * valueRatio;
    bar.thumbRect = {rect.x + int(std::lround(knobPosition)), rect.y, d, h};
}

void TrackBarControl::procLeftButtonDown(int x, int y)
{
    if (trackLength > 0) {
        // The radius is taken off so that the knob's center lands under the pointer: range 0..100,
        // x = 100 and the sizes above give int(100 * 96.4 / 193) = 49.
        requestValue(int(float(maximum - minimum) * (float(x) - radius) / float(trackLength)));
    }
    // The press goes on as a drag of the knob, wherever it now is.
    if (mouseService->getPress().getCaptured() == this) {
        mouseService->getPress().handOverPress(&bar);
        // The point is moved from the bar's coordinates to the knob's, using the knob's rectangle
        // after any setValue the callback made.
        bar.procLeftButtonDown(x + rect.x - bar.thumbRect.x, y + rect.y - bar.thumbRect.y);
    }
}

void TrackBarControl::drawRangeMark(float x, int h)
{
    ID2D1SolidColorBrush* brush = solidBrush(Brush::ButtonBodyDisable);
    const float left = float(Media::RenderTarget::origin.x);
    const float top = float(Media::RenderTarget::origin.y);
    // This line is drawn through the target directly, so the paint origin is added by hand.
    owner->target->DrawLine(D2D1::Point2F(left + x, top), D2D1::Point2F(left + x, top + float(h)), brush, 1.0f);
    if (margin > 1.0f) {
        const D2D1_POINT_2F upper[] = {{x - margin, 0.0f}, {x + margin, 0.0f}, {x, margin}};
        fillPath(upper, brush);
        const D2D1_POINT_2F lower[] = {{x - margin, float(h)}, {x + margin, float(h)}, {x, float(h) - margin}};
        fillPath(lower, brush);
    }
}

void TrackBarControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    const float left = float(Media::RenderTarget::origin.x);
    const float top = float(Media::RenderTarget::origin.y);
    const auto fill = [&](float l, float t, float r, float b, ID2D1Brush* brush) {
        owner->target->FillRectangle(D2D1::RectF(left + l, top + t, left + r, top + b), brush);
    };
    // Painted back to front, with the knob last so it stays on top; pixel gives the knob's center
    // for a value, its left edge plus the radius.
    fillRectangle(0, 0, w, h, solidBrush(Brush::Background));
    if (firstStart != firstEnd) {
        fill(pixel(firstStart), 1.0f, pixel(firstEnd), float(h) - 1.0f, solidBrush(Brush::TrackBarRange));
        drawRangeMark(pixel(firstStart), h);
        drawRangeMark(pixel(firstEnd), h);
    }
    const float trackTop = (float(h) - radius) / 2.0f;
    const float trackBottom = (float(h) + radius) / 2.0f;
    fill(radius, trackTop, float(w) - radius, trackBottom, solidBrush(Brush::ButtonBodyDisable));
    if (secondStart != secondEnd) {
        fill(pixel(secondStart), trackTop, pixel(secondEnd), trackBottom, solidBrush(Brush::FrameRangeSelect));
    }
    fill(knobPosition, margin - 1.0f, knobPosition + 2.0f * radius, float(h) - margin + 1.0f,
         stateBodyBrush(*this, {.enabled = acceptsMouse, .pressed = bar.pressed, .hovered = bar.hovered}));
}

TrackBarControl::BarMouse::BarMouse(TrackBarControl& owner) : ThumbMouse(owner), owner_(owner) {}

void TrackBarControl::BarMouse::procLeftButtonDown(int x, int y)
{
    mouseService->getPress().beginDrag(x, y, Window::Cursor::Arrow);
    owner_.dragStartValue = owner_.value;
    owner_.procPaint();
}

void TrackBarControl::BarMouse::procMouseDrag(int dx, int)
{
    if (owner_.trackLength > 0) {
        // Measured from the value at the press: range 0..100, a track of 193 and dx = 20 give
        // int(10.36) = 10 added to dragStartValue. A track of zero or less is skipped to avoid
        // dividing by zero.
        owner_.requestValue(int(float(owner_.maximum - owner_.minimum) * float(dx) / float(owner_.trackLength)) +
                            owner_.dragStartValue);
    }
}

} // namespace Control
