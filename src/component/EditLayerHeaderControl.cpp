/*
 * Draws the layer-name column and turns pointer input over it into calls on the owning
 * EditComponent. Each visible row is painted from that layer's attributes and name. The hover
 * highlight is stored in hoveredLayer and repainted on the matching row of the object area, so
 * both controls change together. Right presses are passed to the object area, which starts a pan
 * there. The wheel moves the first visible layer by one through setView.
 */
#include "component/EditLayerHeaderControl.h"

#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Component {

EditLayerHeaderControl::EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner)
    : WindowControlRenderTarget(parent, 0, 0, owner.layerHeaderWidth, 0), owner_(owner)
{
    acceptsRightButton = true;
    acceptsWheel = true;
}

void EditLayerHeaderControl::procMouseMove(int, int y)
{
    setHover(owner_.layerAt(y));
}

void EditLayerHeaderControl::procMouseLeave()
{
    setHover(-1);
}

void EditLayerHeaderControl::setHover(int layer)
{
    // Returning early when nothing changed avoids repainting two rows on every mouse move inside
    // the same layer.
    if (layer == hoveredLayer) {
        return;
    }
    const int old = hoveredLayer;
    hoveredLayer = layer;
    // The object row shares the highlight.
    for (int row : {old, layer}) {
        if (row >= 0) {
            drawRow(row);
            owner_.objectArea->drawLayer(row);
        }
    }
}

void EditLayerHeaderControl::procRightButtonDown(int x, int y)
{
    // A right drag on the header pans the view like one on the rows.
    owner_.objectArea->forwardPress(*this, x, y, true);
}

void EditLayerHeaderControl::procMouseWheel(int, int, int delta)
{
    // The largest first-visible layer, e.g. 100 layers and 20 visible rows gives 80; with fewer
    // layers than rows it is 0. A negative or zero delta steps down one layer, a positive one
    // steps up.
    const int64_t last = std::max<int64_t>(0, owner_.layerExtent.value - owner_.visibleRows);
    const int64_t first = std::clamp<int64_t>(owner_.view().displayLayer + (delta <= 0 ? 1 : -1), 0, last);
    owner_.setView(static_cast<int>(first), owner_.view().displayFrame, owner_.view().cursorFrame);
}

void EditLayerHeaderControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int first = owner_.view().displayLayer;
    // Only the rows in view are painted; drawRow clips again on its own.
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawRow(layer);
    }
}

void EditLayerHeaderControl::drawRow(int layer)
{
    const int first = owner_.view().displayLayer;
    // Rows outside the view are ignored, so callers such as setHover may pass any layer number.
    if (!canPaint() || layer < 0 || layer < first || layer >= first + owner_.visibleRows) {
        return;
    }
    const int height = owner_.layerHeight;
    // Offset of the row inside the control, e.g. layer 7 with first layer 5 and height 20 gives
    // 40.
    const int top = (layer - first) * height;
    const PaintScope outer(*this);
    const DrawScope scope(*this, rect.x, rect.y + top, rect.x + rect.width, rect.y + top + height, true);
    const Edit::Layer& attributes = *owner_.scene().getLayer(layer).layer;
    // Hover takes priority over the hidden look.
    const Brush background = layer == hoveredLayer ? Brush::LayerHover
                             : attributes.hidden   ? Brush::LayerDisable
                                                   : Brush::LayerHeader;
    fillBackground(solidBrush(background));
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::LayerObject];
    // Centres the text vertically, e.g. row height 20 and font height 12 gives 4.
    const int textTop = static_cast<int>((height - format.getHeight()) / 2);
    const std::wstring name = owner_.edit.getLayerName(layer);
    drawText(name.c_str(), format.createResource(), solidBrush(attributes.hidden ? Brush::TextDisable : Brush::Text), 4,
             textTop, rect.width - 4, height - textTop);
    if (attributes.locked) {
        const int w = rect.width;
        // A square of half the row height at the right edge, e.g. height 20 puts it at x from w-11
        // to w-1 and y from 5 to 15.
        drawBitmap(bitmap(Bitmap::PadlockClosed), w - height / 2 - 1, height / 2 - height / 4, w - 1,
                   height / 2 + height / 4, 1.0f);
    }
    drawRectangle(0, 0, rect.width, height + 1, solidBrush(Brush::Border), 2, nullptr);
}

} // namespace Component
