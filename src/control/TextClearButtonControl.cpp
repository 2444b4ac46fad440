/*
 * Shows a label with a clear mark at its right end. Entering the control shows the mark when
 * clearCallback is set and showPredicate, if any, allows it; moves track whether the pointer is
 * over the mark, and leaving hides it. A press over the mark hides it and runs clearCallback.
 */
#include "control/TextClearButtonControl.h"

#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "media/VectorIcon.h"
#include "resource/TextFormat.h"

namespace Control {

TextClearButtonControl::TextClearButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                               int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height),
      textFormat(&ControlFonts::get()[Resource::TextFormatList::Control])
{
}

void TextClearButtonControl::procMouseEnter()
{
    // Without clearCallback, entering and leaving neither change state nor repaint.
    if (clearCallback) {
        clearShown = !showPredicate || showPredicate();
        procPaint();
    }
}

void TextClearButtonControl::procMouseLeave()
{
    if (clearCallback) {
        clearShown = false;
        overClear = false;
        procPaint();
    }
}

void TextClearButtonControl::procMouseMove(int x, int)
{
    if (!clearShown) {
        return;
    }
    // Two pixels left of the drawn square already count.
    const bool over = x >= rect.width - rect.height + 2;
    // Repaints only when the pointer crosses the mark's edge.
    if (over != overClear) {
        overClear = over;
        procPaint();
    }
}

void TextClearButtonControl::procLeftButtonDown(int, int)
{
    // Presses away from the mark are ignored.
    if (!overClear) {
        return;
    }
    // The mark is hidden before the callback, which may change the text.
    clearShown = false;
    overClear = false;
    clearCallback();
}

void TextClearButtonControl::procHover()
{
    if (hoverCallback) {
        hoverCallback();
    }
}

void TextClearButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    if (backgroundProvider) {
        // The background brush is asked for at each paint.
        fillRectangle(0, 0, w, h, backgroundProvider());
    }
    if (!text.empty()) {
        IDWriteTextFormat* format = textFormat->createResource();
        const TextSize size = measureText(format, text);
        drawText(text.c_str(), format, solidBrush(Brush::Text), 0, (h - size.height) / 2, 0, 0);
    }
    if (clearShown) {
        // The mark square has the control's height less 2 px top and bottom; the icon fills an h -
        // 4 square.
        const int left = w - h + 4;
        fillRectangle(left, 2, w, h - 2, solidBrush(overClear ? Brush::ButtonBodyHover : Brush::ButtonBody));
        drawIcon(Media::Icons::cross, float(left), 2.0f, float(h - 4), float(h - 4), solidBrush(Brush::Text));
        drawRectangle(left, 2, w, h - 2, solidBrush(Brush::Border), 1, nullptr);
    }
}

} // namespace Control
