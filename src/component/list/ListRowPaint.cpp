/*
 * Paints one list row in the row's own coordinates: the body, the icon in a square cell of the
 * item height, the name trimmed to a given width and centred vertically, then the strip below the
 * item height.
 */
#include "component/list/ListRowPaint.h"

#include "control/ControlFonts.h"
#include "resource/TextFormat.h"
#include "setting/Metric.h"

#include <cmath>

namespace Component {

void paintListRow(Control::ButtonControl& row, ID2D1SolidColorBrush* body, Window::WindowDrawTarget::Bitmap icon,
                  const std::wstring& name, int32_t textWidth, bool enabled)
{
    using Brush = Window::WindowDrawTarget::Brush;
    const int32_t h = Setting::Metric::ListItemHeight;
    const int32_t w = row.rect.width;
    row.fillRectangle(0, 0, w, h, body);
    row.drawBitmap(row.bitmap(icon), 3, 3, h - 3, h - 3, 1.0f);
    // With an empty name or a width of zero or less, no layout is built and only body, icon and
    // strip are drawn.
    if (!name.empty() && textWidth > 0) {
        Resource::TextFormat& font = Control::ControlFonts::get()[Resource::TextFormatList::Control];
        Resource::TextLayout layout(font.createResource(), name.c_str(), static_cast<uint32_t>(name.size()));
        layout.setTrimming(textWidth, font.getTrimmingSign());
        const Control::TextSize size = Control::measureText(font.createResource(), name);
        // The text is drawn on the owner's target directly, so the row's origin is added by hand,
        // h pixels right to clear the icon cell. y is floored onto a whole pixel: h 20 and text
        // height 13 give 3.5, drawn at 3.
        const float y = static_cast<float>(h - size.height) / 2.0f;
        row.owner->target->DrawTextLayout(D2D1::Point2F(float(row.Media::RenderTarget::origin.x + h),
                                                        float(row.Media::RenderTarget::origin.y) + std::floor(y)),
                                          layout.createResource(),
                                          row.solidBrush(enabled ? Brush::Text : Brush::TextDisable),
                                          D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    // Whatever the row has below the item height gets the Grouping brush; scene rows are made
    // ListItemHeight + 2 tall, so for them it is two pixels.
    row.fillRectangle(0, h, w, row.rect.height, row.solidBrush(Brush::Grouping));
}

} // namespace Component
