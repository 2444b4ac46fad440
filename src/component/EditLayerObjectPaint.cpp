/*
 * Paints the timeline object area of EditLayerObjectControl. procPaint and repaintStrip loop over
 * the visible rows and call drawLayer for each one. drawLayer lays down the row background, the
 * layer ranges, the tempo grid and the shading past the scene end, then calls drawObjects and
 * drawRowCursor on top. drawObjects fills each object body, then its waveform or name and its
 * middle point marks, and finally the hover and focus overlays. The player cursor and the insert
 * marker draw straight onto painted pixels after saving what lies beneath in savedPixels_, which a
 * later pop restores. Zoom is in pixels per 10000 frames, so a column x maps to frame displayFrame
 * + x * 10000 / zoom.
 */
#include "component/EditComponent.h"
#include "component/EditLayerHeaderControl.h"
#include "component/EditLayerObjectControl.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/WaveformBuffer.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"

#include <cmath>

#include <algorithm>

// How the object area draws: one layer row at a time, then the band over the rows, and the
// player cursor as a temporary line.
namespace Component {

namespace {

using Brush = Window::WindowDrawTarget::Brush;
using Effect::EffectBase;

// Narrowing without the clamp would wrap: 2^32 + 10 would become 10, and an object far to the
// right would be drawn on screen.
int32_t pixel(int64_t value)
{
    // Far off-screen coordinates are clipped anyway; keep them inside what Direct2D takes.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -100000000, 100000000));
}

// Picks the fill brush from the object type, and selection picks the Select variant. Types 1 and 3
// share the video colours, 4 and 6 share the video filter colours, 2 is audio and 5 is audio
// filter. Any other value falls to the control colours.
Brush bodyBrush(int type, bool selected)
{
    switch (type) {
    case 1:
    case 3:
        return selected ? Brush::ObjectVideoSelect : Brush::ObjectVideo;
    case 2:
        return selected ? Brush::ObjectAudioSelect : Brush::ObjectAudio;
    case 4:
    case 6:
        return selected ? Brush::ObjectVideoFilterSelect : Brush::ObjectVideoFilter;
    case 5:
        return selected ? Brush::ObjectAudioFilterSelect : Brush::ObjectAudioFilter;
    default:
        return selected ? Brush::ObjectControlSelect : Brush::ObjectControl;
    }
}

// An input that is on and whose sound the timeline can show.
bool showsWaveform(const Edit::Object& object)
{
    const auto& effects = object.effects;
    // Only an enabled input as the first effect can show a waveform.
    if (effects.empty() || effects[0]->kind != EffectBase::KindInput || effects[0]->disabled) {
        return false;
    }
    // An input with MediaAudio media qualifies on its own.
    if (effects[0]->media == EffectBase::MediaAudio) {
        return true;
    }
    // A MediaVideoAudio input needs a second effect whose media is MediaAudio or MediaVideoAudio,
    // and a nonzero value from getTrackNum(0).
    return effects[0]->media == EffectBase::MediaVideoAudio && effects.size() >= 2 &&
           (effects[1]->media == EffectBase::MediaAudio || effects[1]->media == EffectBase::MediaVideoAudio) &&
           effects[0]->getTrackNum(0) != 0;
}

// An object with no effects counts as disabled.
bool isEnabled(const Edit::Object& object)
{
    if (object.effects.empty()) {
        return false;
    }
    // For a filter-first object, any single enabled effect makes it enabled. For other objects
    // only the first effect's flag counts.
    if (object.effects.front()->kind == EffectBase::KindFilter) {
        return std::any_of(object.effects.begin(), object.effects.end(), [](const auto& e) { return !e->disabled; });
    }
    return !object.effects.front()->disabled;
}

// A video object that also carries sound shows an audio band.
bool carriesAudio(const Edit::Object& object)
{
    const auto& effects = object.effects;
    // This is stricter than showsWaveform: both of the first two effects must be MediaVideoAudio.
    // A second effect that is MediaAudio alone does not draw the audio band.
    return effects.size() >= 2 && effects[0]->kind == EffectBase::KindInput &&
           effects[0]->media == EffectBase::MediaVideoAudio && effects[1]->media == EffectBase::MediaVideoAudio &&
           effects[0]->getTrackNum(0) != 0;
}

} // namespace

void EditLayerObjectControl::procPaint()
{
    // Nothing draws while the control cannot paint. The outer PaintScope covers every row, so the
    // scopes that each drawLayer opens are nested inside it.
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int first = owner_.view().displayLayer;
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawLayer(layer);
    }
    // The band is drawn after all rows so that it lies over them. A zero width or height means
    // there is no band to draw.
    if (band_.width != 0 && band_.height != 0) {
        drawRectangle(band_.x, band_.y, band_.x + band_.width, band_.y + band_.height, solidBrush(Brush::BorderSelect),
                      2, strokeStyles_.get(1));
    }
}

// Also called on its own to refresh a single row, so rows outside the visible range are ignored
// here.
void EditLayerObjectControl::drawLayer(int layer)
{
    const Edit::SceneEditState& view = owner_.view();
    const int first = view.displayLayer;
    if (!canPaint() || layer < first || layer >= first + owner_.visibleRows) {
        return;
    }
    const int height = owner_.layerHeight;
    // Gives the row's offset inside the area. For example, displayLayer 3, layer 5 and layerHeight
    // 20 give top 40.
    const int top = (layer - first) * height;
    const int width = rect.width;
    const PaintScope outer(*this);
    // The clip is the row's strip, and all coordinates below are local to the row, with y running
    // from 0 to height.
    const DrawScope scope(*this, rect.x, rect.y + top, rect.x + width, rect.y + top + height, true);
    const TimelineGeometry::Mapping map = mapping();
    const int64_t f0 = view.displayFrame;
    // f1 is one frame past the last visible frame. For example, width 800 at zoom 10000 shows 800
    // frames, so f1 = f0 + 801.
    const int64_t f1 = view.displayFrame + int64_t(width) * 10000 / view.zoom.value + 1;
    const Edit::Scene& scene = owner_.scene();
    const bool hidden = scene.getLayer(layer).layer->hidden;

    // Hover takes precedence over the hidden state.
    const Brush background = layer == owner_.layerHeader->hoveredLayer ? Brush::LayerHover
                             : hidden                                  ? Brush::LayerDisable
                                                                       : Brush::Layer;
    fillBackground(solidBrush(background));
    if (owner_.settings.displayLayerRange) {
        // forEachLayerRange takes int frames, so the view end is capped at INT32_MAX instead of
        // being truncated.
        const auto clampInt = [](int64_t value) { return static_cast<int>(std::min<int64_t>(value, INT32_MAX)); };
        scene.forEachLayerRange(layer, clampInt(f0), clampInt(f1), [&](int a, int b, bool last) {
            const int64_t t = map.px(a);
            // The right edge is the start of the frame after b, but never past f1, so a range that
            // runs beyond the view stops at the area edge.
            const int64_t u = map.px(std::min<int64_t>(int64_t(b) + 1, f1));
            fillRectangle(pixel(t), 0, pixel(u), height, solidBrush(Brush::LayerRange));
            // The edge lines sit one pixel inside each edge of the range. Only the last range gets
            // the bottom line, inset two pixels.
            drawLine(pixel(t + 1), 0, pixel(t + 1), height, solidBrush(Brush::LayerRangeFrame), 2, nullptr);
            drawLine(pixel(u - 1), 0, pixel(u - 1), height, solidBrush(Brush::LayerRangeFrame), 2, nullptr);
            if (last) {
                drawLine(pixel(t + 2), height - 1, pixel(u - 2), height - 1, solidBrush(Brush::LayerRangeFrame), 2,
                         nullptr);
            }
        });
    }
    if (owner_.settings.tempoGrid) {
        for (const TimelineGeometry::TempoLine& line : TimelineGeometry::tempoGridLines(map, scene, f0, f1)) {
            // Bar lines use the Border brush and the other beats use GuideLine.
            drawLine(pixel(line.x), 1, pixel(line.x), height, solidBrush(line.bar ? Brush::Border : Brush::GuideLine),
                     1, strokeStyles_.get(1));
        }
    }
    // This is the pixel where the frame after the last one starts. The area right of it is shaded
    // only when that pixel is inside the width.
    const int64_t sceneEnd = map.px(int64_t(scene.getLastFrame()) + 1);
    if (sceneEnd <= width) {
        fillRectangle(pixel(sceneEnd), 0, width, height, solidBrush(Brush::LayerDisable));
        drawLine(pixel(sceneEnd), 1, pixel(sceneEnd), height, solidBrush(Brush::GuideLine), 1, nullptr);
    }
    // The row's top border runs one pixel past both sides of the area.
    drawLine(-1, 0, width + 1, 0, solidBrush(Brush::Border), 1, nullptr);
    // Objects are drawn over the background and the cursor over the objects.
    drawObjects(layer, f0, f1, height);
    drawRowCursor(f0, f1, height);
    // The repaint has covered the pixels that were saved under the cursors, so popping those
    // images later would paint stale content.
    savedPixels_.clear();
}

void EditLayerObjectControl::drawObjects(int layer, int64_t f0, int64_t f1, int height)
{
    const TimelineGeometry::Mapping map = mapping();
    const Edit::Scene& scene = owner_.scene();
    const auto& list = scene.getLayer(layer);
    const bool hidden = list.layer->hidden;
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::LayerObject];
    // Centres the text in the part of the row below the 6-pixel strip that holds the middle point
    // marks. For example, height 30 and font height 12 give 6 + (30 - 6 - 12) / 2 = 12.
    const int textTop = 6 + static_cast<int>((height - 6 - format.getHeight()) / 2);
    // Carries placement state from one object to the next through placeRun. placeRun may move l
    // and r, and it returns false to skip an object.
    int64_t limit = -100000;
    const int from = static_cast<int>(std::clamp<int64_t>(f0, INT_MIN, INT_MAX));
    // Starts at the first object whose end reaches the view. The loop stops at the first object
    // starting after f1, since the following objects start later still.
    for (size_t i = list.lowerBoundEndFrame(from); i < list.objects.size(); ++i) {
        const Edit::Object& object = *list.objects[i];
        if (object.start > f1) {
            break;
        }
        int64_t l = map.px(object.start);
        // r is the pixel where the frame after the end begins, so a one-frame object covers its
        // whole cell.
        int64_t r = map.px(int64_t(object.end) + 1);
        if (!TimelineGeometry::placeRun(limit, l, r)) {
            continue;
        }
        const Brush body = bodyBrush(object.getObjectType(), object.selected);
        // A selected object gets a solid fill. An unselected object gets a gradient, plus optional
        // bands over its lower part. At height 30 the audio band starts at y 18 and the clipping
        // band at y 27.
        if (object.selected) {
            fillRectangle(pixel(l), 6, pixel(r), height, solidBrush(body));
        } else {
            fillRectangleHorizontalGradient(pixel(l), 6, pixel(r), height, styleBrushes->gradient(body));
            if (carriesAudio(object)) {
                fillRectangleVerticalGradient(pixel(l), (height + 5) / 2 + 1, pixel(r), height,
                                              styleBrushes->gradient(Brush::ObjectAudioFade));
            }
            if (object.clipping) {
                fillRectangleVerticalGradient(pixel(l), (3 * height + 15) / 4 + 1, pixel(r), height,
                                              styleBrushes->gradient(Brush::ClippingObject));
            }
        }
        // Objects narrower than 6 pixels show only their body, with no name, waveform or marks.
        if (r - l <= 5) {
            continue;
        }
        // Short-circuiting calls drawWaveform only when waveforms are on, the layer is shown and
        // the object qualifies. Its result decides whether the name is left out.
        const bool nameHidden = owner_.settings.displayWaveform && !hidden && showsWaveform(object) &&
                                drawWaveform(list.objects[i], f0, l, r, height);
        if (!object.effects.empty() && !nameHidden) {
            int64_t x0 = l + 4;
            // With displayObjectNameFromHead, a name whose object starts left of the view is
            // pulled to pixel 1 so that it stays readable.
            if (owner_.settings.displayObjectNameFromHead) {
                x0 = std::max<int64_t>(x0, 1);
            }
            if (r - x0 > 0) {
                const std::wstring name = object.effects.front()->getDisplayName();
                // Names are dimmed when the layer is hidden or the object is disabled.
                const bool plain = !hidden && isEnabled(object);
                drawText(name.c_str(), format.createResource(), solidBrush(plain ? Brush::Text : Brush::TextDisable),
                         pixel(x0), textTop, pixel(r - x0), height - textTop);
            }
        }
        for (int k = 1; k <= static_cast<int>(object.points.size()); ++k) {
            // Computes the middle of the point's frame cell, (frame - f0 + 0.5) * zoom / 10000, in
            // integer form. For example, frame f0 + 3 at zoom 10000 gives 70000 / 20000 = 3.
            const int64_t centre = ((TimelineGeometry::pointFrame(object, k) - f0) * 2 + 1) * map.zoom / 20000;
            drawMiddlePointMark(centre, l, r, Brush::ObjectSection);
        }
    }

    // The hovered object's highlight, then the focus outline.
    const auto overlaps = [&](const Edit::Object& object) { return object.end >= f0 && object.start <= f1; };
    // The hover overlay draws only when the hovered object is on this row and overlaps frames f0
    // to f1.
    if (hovered && hovered->layer == layer && overlaps(*hovered)) {
        const Edit::Object& object = *hovered;
        const int64_t l = map.px(object.start);
        const int64_t r = map.px(int64_t(object.end) + 1);
        // r2 widens a zero-width object to one pixel so that its outline shows.
        const int64_t r2 = r == l ? r + 1 : r;
        if (object.selected) {
            // While a selected object is hovered, only the edge being dragged is marked: the left
            // edge in Start mode, and the last pixel before r in End mode, never left of l.
            if (mode == Mode::Start) {
                drawLine(pixel(l), 6, pixel(l), height, solidBrush(Brush::BorderSelect), 2, nullptr);
            } else if (mode == Mode::End) {
                drawLine(pixel(std::max(l, r - 1)), 6, pixel(std::max(l, r - 1)), height,
                         solidBrush(Brush::BorderSelect), 2, nullptr);
            }
        } else {
            drawRectangle(pixel(l), 6, pixel(r2), height, solidBrush(Brush::ObjectHover), 2, nullptr);
        }
        // A hovered middle point gets a highlighted mark when the object is wider than 3 pixels.
        // It also gets a full-height line while it is being dragged on a selected object.
        if (hoveredPart == Part::MiddlePoint && hoveredIndex > 0) {
            const int64_t m = ((TimelineGeometry::pointFrame(object, hoveredIndex) - f0) * 2 + 1) * map.zoom / 20000;
            if (r2 - l > 3) {
                drawMiddlePointMark(m, l, r2, Brush::BorderSelect);
            }
            if (mode == Mode::Point && object.selected) {
                drawLine(pixel(m), 6, pixel(m), height, solidBrush(Brush::BorderSelect), 2, nullptr);
            }
        }
    }
    // The focus outline is only for unselected objects. Selected ones already show the selection
    // fill.
    if (trackedFocus && trackedFocus->layer == layer && !trackedFocus->selected && overlaps(*trackedFocus)) {
        const int64_t l = map.px(trackedFocus->start);
        const int64_t r = map.px(int64_t(trackedFocus->end) + 1);
        // Half-pixel offsets put the stroke on pixel centres. The fifth corner repeats the first
        // to close the outline.
        const float right = static_cast<float>(r + (r == l ? 1 : 0)) - 0.5f;
        const D2D1_POINT_2F corners[] = {
            {static_cast<float>(l) + 0.5f, 6.5f},
            {right, 6.5f},
            {right, static_cast<float>(height) - 0.5f},
            {static_cast<float>(l) + 0.5f, static_cast<float>(height) - 0.5f},
            {static_cast<float>(l) + 0.5f, 6.5f},
        };
        drawPath(corners, 5, solidBrush(Brush::BorderSelect), 1.2f, strokeStyles_.get(0));
    }
}

bool EditLayerObjectControl::drawWaveform(const std::shared_ptr<Edit::Object>& shown, int64_t f0, int64_t left,
                                          int64_t right, int height)
{
    const Edit::Object& object = *shown;
    // Keeps only the columns inside the area. right becomes the last column that still has a next
    // column to pair with.
    right = std::min<int64_t>(right, rect.width) - 1;
    left = std::max<int64_t>(left, 0);
    // A false return means nothing was drawn, so the caller still shows the name.
    if (left >= right) {
        return false;
    }
    const EffectBase& input = *object.effects.front();
    const std::shared_ptr<::Media::WaveformBuffer> wave = input.getWaveform();
    if (!wave || wave->pointCount <= 0) {
        return false;
    }
    // When the name stays visible, the waveform uses the second brush so that it sits behind the
    // text.
    const bool nameHidden = owner_.settings.hideObjectNameWaveform || hovered.get() == &object;
    ID2D1SolidColorBrush* brush = solidBrush(nameHidden ? Brush::ObjectWaveform : Brush::ObjectWaveformSecond);
    const double zoom = static_cast<double>(owner_.view().zoom.value);
    // A start drag of one object keeps the waveform on the media while the start moves.
    const auto& selected = owner_.view().selection.objects;
    const double shift = mode == Mode::Start && selected.size() == 1
                             ? static_cast<double>(object.start) - static_cast<double>(footprint_.minStart)
                             : 0.0;
    // The play position of the media at a column, as the render of that frame would find it.
    Render::RenderContext context;
    context.scene = &owner_.scene();
    context.object = shown;
    const auto position = [&](int64_t x) {
        const double frame = static_cast<double>(x) * 10000.0 / zoom + static_cast<double>(f0) + shift;
        context.frame = static_cast<int>(std::floor(frame));
        context.time = frame;
        Render::ObjectSection::set(context.section, object, context.frame, frame);
        return static_cast<double>(input.getWaveformPosition(context));
    };
    // Valid positions index the waveform points from 0 to n - 1.
    const int64_t n = wave->pointCount;
    const double last = static_cast<double>(n - 1);
    // Maps the 0 to 256 range of a point into the row below the 6-pixel mark strip. For example,
    // height 38 gives 32 / 256 = 0.125.
    const double scale = static_cast<double>(height - 6) / 256.0;
    double p0 = position(left);
    // Each column spans the positions at its two edges. The right edge becomes the next left edge,
    // so position runs right - left + 1 times.
    for (int64_t x = left; x < right; ++x) {
        const double p1 = position(x + 1);
        // A column is skipped when either of its edges falls outside the waveform data, such as
        // before the media starts.
        if (p0 >= 0.0 && p0 <= last && p1 >= 0.0 && p1 <= last) {
            const TimelineGeometry::WaveColumn column =
                TimelineGeometry::waveformColumn(wave->points(), n, p0, p1, owner_.settings.displayAbsoluteWaveform);
            const int32_t top = static_cast<int32_t>(std::lround(height - column.hi * scale));
            const int32_t bottom = static_cast<int32_t>(std::lround(height - column.lo * scale));
            // Heights are measured up from the row bottom, and each drawn column is at least one
            // pixel tall.
            fillRectangle(pixel(x), top, pixel(x + 1), std::max(bottom, top + 1), brush);
        }
        p0 = p1;
    }
    return nameHidden;
}

// Draws a downward triangle from y 2 to y 6, spanning x - 4 to x + 5 around its tip at x + 0.5.
// The triangle is cut to the object's pixels from left to right.
void EditLayerObjectControl::drawMiddlePointMark(int64_t x, int64_t left, int64_t right, Brush brush)
{
    const D2D1_POINT_2F triangle[] = {
        {static_cast<float>(std::max(left, x - 4)), 2.0f},
        {static_cast<float>(std::min(x + 5, right)), 2.0f},
        {static_cast<float>(x) + 0.5f, 6.0f},
    };
    fillPath(triangle, solidBrush(brush));
}

void EditLayerObjectControl::drawRowCursor(int64_t f0, int64_t f1, int height)
{
    // The cursor is drawn only when its frame lies between f0 and f1.
    const int64_t cursor = owner_.view().cursorFrame;
    if (cursor < f0 || cursor > f1) {
        return;
    }
    const int64_t l = owner_.px(cursor);
    const int64_t r = owner_.px(cursor + 1);
    // A cell under 2 pixels wide gets a one-pixel line, and a wider cell is filled whole.
    if (r - l < 2) {
        drawLine(pixel(l), 1, pixel(l), height, solidBrush(Brush::FrameCursor), 1, nullptr);
    } else {
        fillRectangle(pixel(l), 1, pixel(r), height, solidBrush(Brush::FrameCursorWide));
    }
}

void EditLayerObjectControl::drawPlayerCursor()
{
    const Edit::SceneEditState& view = owner_.view();
    const int64_t frame = view.playbackFrame;
    const int64_t f0 = view.displayFrame;
    // Uses the same visible-frame test as drawLayer's f1. It draws outside a full repaint,
    // straight over the painted area.
    if (!canPaint() || frame < f0 || frame > f0 + int64_t(rect.width) * 10000 / view.zoom.value + 1) {
        return;
    }
    const int64_t l = owner_.px(frame);
    const int64_t r = owner_.px(frame + 1);
    // The cell and one pixel more, inside what the area shows.
    const int64_t left = std::max<int64_t>(rect.x + l, clippedRect.x);
    const int64_t right = std::min<int64_t>(rect.x + r + 1, clippedRect.x + clippedRect.width);
    // The saved pixels let restorePlayerCursor remove the cursor without a repaint.
    savedPixels_.pushImage(*this, pixel(left), clippedRect.y, pixel(right - left), clippedRect.height);
    const PaintScope scope(*this);
    if (r - l < 2) {
        // Unlike the row cursor, this line runs through every row, down the whole area height.
        drawLine(pixel(l), 1, pixel(l), rect.height, solidBrush(Brush::PlayerCursor), 1, nullptr);
    } else {
        fillRectangle(pixel(l), 1, pixel(r), rect.height, solidBrush(Brush::PlayerCursor));
    }
}

bool EditLayerObjectControl::restorePlayerCursor()
{
    // Restores the image saved most recently, which is either the player cursor or the insert
    // marker. The result of popImage is returned.
    return savedPixels_.popImage();
}

void EditLayerObjectControl::drawInsertMarker(int64_t frame)
{
    // Erases the previous marker first, so repeated calls move a single marker. An out-of-view
    // frame leaves it erased.
    savedPixels_.popImage();
    const Edit::SceneEditState& view = owner_.view();
    const int64_t f0 = view.displayFrame;
    if (!canPaint() || frame < f0 || frame > f0 + int64_t(rect.width) * 10000 / view.zoom.value + 1) {
        return;
    }
    // The middle of the frame's cell.
    const int64_t l = owner_.px(frame);
    // For example, cell edges at 40 and 50 give x = 45.
    const int64_t x = l + (owner_.px(frame + 1) - l) / 2;
    // A marker outside the visible part is neither saved nor drawn.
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
    // Repaints every visible row, but this clip limits the changes to the strip. Each drawLayer
    // adds its own row clip inside it.
    const DrawScope strip(*this, x, y, x + width, y + height, true);
    const int first = owner_.view().displayLayer;
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawLayer(layer);
    }
}

} // namespace Component
