/*
 * Draws a button with a centred caption and an optional icon square at its right end. An
 * IconControl child covers that square: procMove keeps its thumbRect on the right of clippedRect
 * and shows it only when a bitmap is set. Pressing the icon marks it pressed while it holds
 * capture, repaints the button and runs iconClickCallback; hovering it shows iconToolTipText.
 */
#include "control/TextIconButtonControl.h"

#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Control {

TextIconButtonControl::TextIconButtonControl(Window::WindowControl& parent, int32_t width, std::wstring caption)
    : ButtonControl(parent, 0, 0, width, 0), textFormat(&ControlFonts::get()[Resource::TextFormatList::Control]),
      caption(std::move(caption))
{
    // Places the icon part once with the initial size.
    procMove();
}

void TextIconButtonControl::procMove()
{
    iconPart.visible = iconBitmap.has_value();
    const int32_t side = clippedRect.height;
    // The icon part is a square whose side is the height, at the right end of clippedRect.
    iconPart.thumbRect = {clippedRect.x + clippedRect.width - side, clippedRect.y, side, side};
}

void TextIconButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int32_t w = rect.width;
    const int32_t h = rect.height;
    fillRectangle(0, 0, w, h, bodyBrush());
    if (!caption.empty()) {
        IDWriteTextFormat* format = textFormat->createResource();
        const TextSize text = measureText(format, caption);
        // The caption is centred but kept at least 3 px from the left and top.
        drawText(caption.c_str(), format, textBrush(), std::max((w - text.width) / 2, 3),
                 std::max((h - text.height) / 2, 3), 0, 0);
    }
    if (iconBitmap) {
        const int32_t left = w - h;
        if (iconPart.hovered) {
            // A hovered icon square shows the disabled colour when the button takes no mouse, the
            // press colour while pressed, and the hover colour otherwise.
            const Brush square = !acceptsMouse      ? Brush::ButtonBodyDisable
                                 : iconPart.pressed ? Brush::ButtonBodyPress
                                                    : Brush::ButtonBodyHover;
            fillRectangle(left, 0, w, h, solidBrush(square));
        }
        // The icon is inset 3 px and drawn at 0.7 opacity unless hovered.
        drawBitmap(bitmap(*iconBitmap), left + 3, 3, w - 3, h - 3, iconPart.hovered ? 1.0f : 0.7f);
    }
    drawFrame();
}

TextIconButtonControl::IconControl::IconControl(TextIconButtonControl& owner) : ThumbMouse(owner), owner_(owner) {}

void TextIconButtonControl::IconControl::procLeftButtonDown(int, int)
{
    // The part counts as pressed only while it holds the capture.
    if (mouseService->getPress().getCaptured() == this) {
        pressed = true;
    }
    owner_.procPaint();
    // The callback runs after the repaint.
    if (owner_.iconClickCallback) {
        owner_.iconClickCallback(owner_);
    }
}

void TextIconButtonControl::IconControl::procHover()
{
    showToolTipAtCursor(owner_.iconToolTipText);
}

} // namespace Control
