/*
 * Draws the object area. rowModel gathers the view, hover, focus and gesture state into a
 * TimelineRowModel, which TimelineRowPainter turns into one row at a time. The player cursor and
 * the insert marker are temporary lines: each stores the pixels under it in savedPixels_ before
 * drawing and puts them back on popImage. savedPixels_ refills a region through repaintStrip,
 * which redraws every visible row clipped to that region's columns.
 */
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerHeaderControl.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "component/timeline/TimelineGesture.h"
#include "component/timeline/TimelineRowPainter.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/WaveformBuffer.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include <cmath>

#include <algorithm>

// How the object area draws: the rows through the row painter, and the player cursor and the
// insert marker as temporary lines over them.
namespace Component {

namespace {

int32_t pixel(int64_t value)
{
    // Far off-screen coordinates are clipped anyway; keep them inside what Direct2D takes.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -100000000, 100000000));
}

} // namespace

TimelineRowModel EditLayerObjectControl::rowModel() const
{
    const Edit::SceneEditState& view = owner_.view();
    TimelineRowModel rows{owner_.scene(), mapping(), owner_.settings};
    rows.cursorFrame = view.cursorFrame;
    rows.headerHoveredLayer = owner_.layerHeader->hoveredLayer;
    rows.hovered = hovered_.get();
    rows.hoveredPart = hoveredPart_;
    rows.hoveredIndex = hoveredIndex_;
    rows.focus = trackedFocus_.get();
    rows.stripLeft = stripLeft_;
    rows.stripRight = stripRight_;
    // Grip, trim origin and band come from a running gesture; without one, the model keeps its
    // defaults.
    if (gesture_) {
        rows.grip = gesture_->grip();
        rows.trimmedStartOrigin = gesture_->trimmedStartOrigin();
        rows.band = gesture_->band();
    }
    return rows;
}

void EditLayerObjectControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int first = owner_.view().displayLayer;
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawLayer(layer);
    }
    const TimelineRowModel rows = rowModel();
    // The band goes last so it lies over every row.
    TimelineRowPainter(*this, rows, strokeStyles_).drawBand();
}

void EditLayerObjectControl::drawLayer(int layer)
{
    const int first = owner_.view().displayLayer;
    if (!canPaint() || layer < first || layer >= first + owner_.visibleRows) {
        return;
    }
    const int height = owner_.layerHeight;
    // Rows stack from displayLayer: with displayLayer 5 and height 20, layer 7 starts at y 40.
    const int top = (layer - first) * height;
    const PaintScope outer(*this);
    const DrawScope scope(*this, rect.x, rect.y + top, rect.x + rect.width, rect.y + top + height, true);
    const TimelineRowModel rows = rowModel();
    TimelineRowPainter(*this, rows, strokeStyles_).drawRow(layer, rect.width, height);
    // The fresh row covers whatever the saved pixels held, so they are cleared rather than put
    // back over it later.
    savedPixels_.clear();
}

void EditLayerObjectControl::drawPlayerCursor()
{
    const Edit::SceneEditState& view = owner_.view();
    const int64_t frame = view.playbackFrame;
    const int64_t f0 = view.displayFrame;
    // Skips frames outside the shown span of width * 10000 / zoom frames plus one. Width 1000 at
    // zoom 10000 shows frames f0 to f0 + 1001.
    if (!canPaint() || frame < f0 || frame > f0 + int64_t(rect.width) * 10000 / view.zoom.value + 1) {
        return;
    }
    const int64_t l = owner_.px(frame);
    const int64_t r = owner_.px(frame + 1);
    // The cell and one pixel more, inside what the area shows.
    const int64_t left = std::max<int64_t>(rect.x + l, clippedRect.x);
    const int64_t right = std::min<int64_t>(rect.x + r + 1, clippedRect.x + clippedRect.width);
    // Saved before drawing so restorePlayerCursor can put the pixels back.
    savedPixels_.pushImage(*this, pixel(left), clippedRect.y, pixel(right - left), clippedRect.height);
    const PaintScope scope(*this);
    // A cell narrower than 2 pixels gets a one-pixel line; a wider one is filled.
    if (r - l < 2) {
        drawLine(pixel(l), 1, pixel(l), rect.height, solidBrush(Brush::PlayerCursor), 1, nullptr);
    } else {
        fillRectangle(pixel(l), 1, pixel(r), rect.height, solidBrush(Brush::PlayerCursor));
    }
}

bool EditLayerObjectControl::restorePlayerCursor()
{
    return savedPixels_.popImage();
}

void EditLayerObjectControl::drawInsertMarker(int64_t frame)
{
    // Any saved overlay, cursor or earlier marker, is put back first, so only one is on screen at
    // a time.
    savedPixels_.popImage();
    const Edit::SceneEditState& view = owner_.view();
    const int64_t f0 = view.displayFrame;
    if (!canPaint() || frame < f0 || frame > f0 + int64_t(rect.width) * 10000 / view.zoom.value + 1) {
        return;
    }
    // The middle of the frame's cell.
    const int64_t l = owner_.px(frame);
    // With cell edges at 100 and 110, the marker lands at 105.
    const int64_t x = l + (owner_.px(frame + 1) - l) / 2;
    // A marker outside the visible columns saves and draws nothing.
    if (rect.x + x < clippedRect.x || rect.x + x >= clippedRect.x + clippedRect.width) {
        return;
    }
    savedPixels_.pushImage(*this, pixel(rect.x + x), clippedRect.y, 1, clippedRect.height);
    const PaintScope scope(*this);
    drawLine(pixel(x), 1, pixel(x), rect.height, solidBrush(Brush::GuideLine), 1, nullptr);
}

void EditLayerObjectControl::repaintStrip(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!canPaint()) {
        return;
    }
    const PaintScope outer(*this);
    const DrawScope strip(*this, x, y, x + width, y + height, true);
    // Columns of the rows, which draw from the area's left edge.
    stripLeft_ = x - rect.x;
    stripRight_ = x - rect.x + width;
    const int first = owner_.view().displayLayer;
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawLayer(layer);
    }
    // Reset so later draws cover full rows again.
    stripLeft_ = stripRight_ = 0;
}

} // namespace Component
