/*
 * Provides simple controls: text labels, a tool window title row, a filled rectangle with a paint
 * callback, and an invisible box placed by fractions. The text and title controls remove
 * themselves from the mouse service when built. Each paint returns early unless canPaint allows it
 * and draws inside a PaintScope, with coordinates relative to the control.
 */
#include "control/SmallControls.h"

#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "setting/Metric.h"
#include "window/BaseMenu.h"
#include "window/WindowClient.h"
#include "window/WindowControlContainer.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Control {

namespace {

Resource::TextFormat* controlFormat()
{
    // Both TextControl constructors start with this shared control format.
    return &ControlFonts::get()[Resource::TextFormatList::Control];
}

} // namespace

TextControl::TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         std::wstring text, int alignment)
    : WindowControlRenderTarget(parent, x, y, width, height), text(std::move(text)), alignment(alignment),
      textFormat(controlFormat())
{
    // Removed from the mouse service so the label never takes pointer events.
    mouseService->removeMouse(this);
}

TextControl::TextControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height,
                         std::wstring text, int alignment)
    : WindowControlRenderTarget(container, x, y, width, height), text(std::move(text)), alignment(alignment),
      textFormat(controlFormat())
{
    mouseService->removeMouse(this);
}

void TextControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    // A frame insets the text by 2 px so the 2 px border does not cover it.
    const int pad = frameBrush ? 2 : 0;
    IDWriteTextFormat* format = textFormat->createResource();
    const TextSize size = measureText(format, text);
    int x = pad;
    int y = pad;
    // Alignments 0 and 2 centre vertically at the left pad, 1 centres both ways, and any other
    // value leaves the text at the top-left pad.
    if (alignment == 0 || alignment == 2) {
        y = pad + (h - size.height) / 2;
    } else if (alignment == 1) {
        x = pad + (w - size.width) / 2;
        y = pad + (h - size.height) / 2;
    }
    if (backgroundBrush) {
        fillRectangle(0, 0, w, h, solidBrush(*backgroundBrush));
    }
    if (!text.empty()) {
        if (alignment == 2) {
            // Alignment 2 trims the text to w - 4 with the format's trimming sign; as
            // DrawTextLayout is called on the target directly, the render target's origin is added
            // by hand.
            Resource::TextLayout layout(format, text.c_str(), static_cast<uint32_t>(text.size()));
            layout.setTrimming(w - 4, textFormat->getTrimmingSign());
            owner->target->DrawTextLayout(
                D2D1::Point2F(float(Media::RenderTarget::origin.x + x), float(Media::RenderTarget::origin.y + y)),
                layout.createResource(), solidBrush(textBrush), D2D1_DRAW_TEXT_OPTIONS_CLIP);
        } else {
            drawText(text.c_str(), format, solidBrush(textBrush), x, y, 0, 0);
        }
    }
    if (frameBrush) {
        // The frame is drawn last, over any text near the edges.
        drawRectangle(0, 0, w, h, solidBrush(*frameBrush), 2, nullptr);
    }
}

TitleHeaderControl::TitleHeaderControl(Window::WindowControlContainer& container, std::wstring title)
    : WindowControlRenderTarget(container, 0, 0, 0, Setting::Metric::TitleHeaderHeight + 2), title(std::move(title))
{
    mouseService->removeMouse(this);
    procPlacement();
}

void TitleHeaderControl::procPlacement()
{
    // A floating client hides the header and collapses it to an empty rectangle at the parent's
    // corner, skipping the base placement.
    if (container->client->isFloating()) {
        visible = false;
        setRect(parentRect->x, parentRect->y, parentRect->x, parentRect->y);
        return;
    }
    WindowControl::procPlacement();
}

void TitleHeaderControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    const int titleHeight = Setting::Metric::TitleHeaderHeight;
    fillRectangle(0, 0, w, titleHeight, solidBrush(Brush::TitleHeader));
    fillRectangle(0, titleHeight, w, h, solidBrush(Brush::Background));
    IDWriteTextFormat* format = ControlFonts::get()[Resource::TextFormatList::ControlSmall].createResource();
    // Translated as it is drawn: a change of language repaints it.
    const std::wstring shown = Window::translateMenuText(title);
    const TextSize titleSize = measureText(format, shown);
    if (!shown.empty()) {
        drawText(shown.c_str(), format, solidBrush(Brush::Text), 3, (titleHeight - titleSize.height) / 2 + 1, 0, 0);
    }
    if (!secondText.empty()) {
        const TextSize second = measureText(format, secondText);
        drawText(secondText.c_str(), format, solidBrush(Brush::Text), titleSize.width + 9,
                 (titleHeight - second.height) / 2 + 1, 0, 0);
    }
}

void RectControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    if (fillBrush) {
        fillRectangle(0, 0, rect.width, rect.height, solidBrush(*fillBrush));
    }
    // The callback runs after the fill, so it draws on top.
    if (paintCallback) {
        paintCallback(*this);
    }
}

void LayoutControl::procPlacement()
{
    // The base placement gives the full box first; a box 200 wide at x 10 with ratios 0.25 and
    // 0.75 then spans x 60 to 160, the parts truncated by the int cast.
    WindowControl::procPlacement();
    const Window::Rect box = rect;
    const auto part = [](int32_t length, float ratio) { return static_cast<int32_t>(float(length) * ratio); };
    setRect(box.x + part(box.width, leftRatio), box.y + part(box.height, topRatio), box.x + part(box.width, rightRatio),
            box.y + part(box.height, bottomRatio));
}

} // namespace Control
