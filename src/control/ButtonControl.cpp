/*
 * Draws and drives drawn buttons. Shared helpers place a tooltip under the cursor, measure text
 * with DirectWrite and pick a body brush by state. ButtonControl turns a left press into the click
 * callback. TextButtonControl paints its caption in one of several alignments, with a drop-down
 * mark or an ellipsis. TextButtonWheelControl passes wheel deltas to a callback while hovered.
 */
#include "control/ButtonControl.h"

#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

void showToolTipAtCursor(const std::wstring& text)
{
    // An empty text shows no tooltip.
    if (text.empty()) {
        return;
    }
    POINT point{};
    ::GetCursorPos(&point);
    // Moved down by the system cursor height so the tip is not hidden under the pointer.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, text.c_str(), 0);
}

TextSize measureText(IDWriteTextFormat* format, const std::wstring& text)
{
    if (text.empty()) {
        // An empty text takes no width but keeps the font size rounded up as its height, e.g. size
        // 12.5 gives 13, so placement matches a non-empty caption.
        return {0, static_cast<int32_t>(std::ceil(format->GetFontSize()))};
    }
    Resource::TextLayout layout(format, text.c_str(), static_cast<uint32_t>(text.size()));
    DWRITE_TEXT_METRICS metrics{};
    // Wine fails the metrics of a family it lacks where Windows falls back to another font: the
    // text is then placed as if it were empty.
    if (FAILED(layout.createResource()->GetMetrics(&metrics))) {
        return {0, static_cast<int32_t>(std::ceil(format->GetFontSize()))};
    }
    // Trailing spaces count toward the width, so "OK " measures wider than "OK".
    return {static_cast<int32_t>(std::ceil(metrics.widthIncludingTrailingWhitespace)),
            static_cast<int32_t>(std::ceil(metrics.height))};
}

void ButtonControl::takePress()
{
    // The pressed look is set only while this control holds the capture; the repaint happens
    // either way.
    if (mouseService->getPress().getCaptured() == this) {
        pressed = true;
    }
    procPaint();
}

void ButtonControl::procLeftButtonDown(int, int)
{
    takePress();
    // The callback runs on the press itself, after the pressed repaint.
    if (clickCallback) {
        clickCallback(*this);
    }
}

void ButtonControl::procHover()
{
    showToolTipAtCursor(toolTipText);
}

ID2D1SolidColorBrush* stateBodyBrush(Window::WindowDrawTarget& target, BodyState state)
{
    using Brush = Window::WindowDrawTarget::Brush;
    if (!state.enabled) {
        return target.solidBrush(Brush::ButtonBodyDisable);
    }
    if (state.pressed) {
        return target.solidBrush(Brush::ButtonBodyPress);
    }
    return target.solidBrush(state.hovered ? Brush::ButtonBodyHover : Brush::ButtonBody);
}

ID2D1SolidColorBrush* ButtonControl::bodyBrush()
{
    // acceptsMouse serves as the enabled flag.
    return stateBodyBrush(*this, {.enabled = acceptsMouse, .pressed = pressed, .hovered = hovered});
}

ID2D1SolidColorBrush* ButtonControl::textBrush()
{
    return solidBrush(acceptsMouse ? Brush::Text : Brush::TextDisable);
}

void ButtonControl::drawFrame()
{
    drawRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Border), 2, nullptr);
}

TextButtonControl::TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                     int alignment)
    : ButtonControl(parent, x, y, width, height), textFormat(&ControlFonts::get()[Resource::TextFormatList::Control]),
      alignment(alignment)
{
}

TextButtonControl::TextButtonControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int alignment)
    : ButtonControl(container, x, y, width, height),
      textFormat(&ControlFonts::get()[Resource::TextFormatList::Control]), alignment(alignment)
{
}

void TextButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int32_t w = rect.width;
    const int32_t h = rect.height;
    fillRectangle(0, 0, w, h, bodyBrush());
    IDWriteTextFormat* format = textFormat->createResource();
    const TextSize text = measureText(format, caption);
    int32_t x = 0;
    int32_t y = 0;
    // Alignments 0 and 2 centre the caption, e.g. width 100 and text width 40 give x 30. Alignment
    // 1 indents by a sixth of the text height. Other values stay at 0, 0 before the inset below.
    switch (alignment) {
    case 0:
    case 2:
        x = (w - text.width) / 2;
        y = (h - text.height) / 2;
        break;
    case 1:
        x = text.height / 6;
        y = (h - text.height) / 2;
        break;
    default:
        break;
    }
    // At least 3 pixels of inset are kept, also when a caption wider than the button would centre
    // to a negative x.
    x = std::max(x, 3);
    y = std::max(y, 3);
    if (alignment == 2) {
        if (!caption.empty()) {
            // Alignment 2 builds its own layout trimmed to w - 4, so a long caption ends in the
            // trimming sign. It draws on the owner's target at the render origin offset, clipped.
            Resource::TextLayout layout(format, caption.c_str(), static_cast<uint32_t>(caption.size()));
            layout.setTrimming(w - 4, textFormat->getTrimmingSign());
            owner->target->DrawTextLayout(
                D2D1::Point2F(float(Media::RenderTarget::origin.x + x), float(Media::RenderTarget::origin.y + y)),
                layout.createResource(), textBrush(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
    } else if (!caption.empty()) {
        drawText(caption.c_str(), format, textBrush(), x, y, 0, 0);
    }
    if (alignment == 1) {
        // The drop-down mark is a downward triangle scaled from the text height. E.g. text height
        // 15, w 100, h 24 give b 3 and points (96.25, 9), (87.25, 9), (91.75, 15).
        const float b = text.height / 5.0f;
        const float c = w - text.height * 0.25f;
        const float d = h * 0.5f;
        const D2D1_POINT_2F mark[] = {{c, d - b}, {c - 3 * b, d - b}, {c - 1.5f * b, d + b}};
        fillPath(mark, solidBrush(Brush::Text));
    }
    // The frame is drawn last so the outline lies over the body and the caption.
    drawFrame();
}

void TextButtonWheelControl::procMouseEnter()
{
    // Wheel acceptance changes only when a callback exists; otherwise acceptsWheel stays as it
    // was.
    if (wheelCallback) {
        acceptsWheel = true;
    }
    procPaint();
}

void TextButtonWheelControl::procMouseLeave()
{
    if (wheelCallback) {
        acceptsWheel = false;
    }
    procPaint();
}

bool TextButtonWheelControl::isWheelEnabled()
{
    if (!wheelCallback || !hovered) {
        return false;
    }
    // A predicate, when set, can turn the wheel off while hovered.
    return !wheelPredicate || wheelPredicate(*this);
}

void TextButtonWheelControl::procMouseWheel(int, int, int delta)
{
    // The delta is passed on as it came; the predicate is not asked here.
    if (wheelCallback && hovered) {
        wheelCallback(*this, delta);
    }
}

} // namespace Control
