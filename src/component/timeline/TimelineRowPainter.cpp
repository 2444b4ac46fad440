/*
 * Paints one layer row of the object area from a read-only TimelineRowModel. In order it draws the
 * background, layer ranges, tempo grid, the LayerDisable area past the scene end, the objects with
 * their names, waveforms and middle-point marks, the hover and focus marks, and then the frame
 * cursor. drawRow works out the visible frame range f0..f1 once and passes it down, so the object
 * loop and the cursor test against the same window. Coordinates are row-local pixels from the
 * mapping. Object bodies start 6 pixels below the row top, and the strip above them holds the
 * middle-point triangles.
 */
#include "component/timeline/TimelineRowPainter.h"

#include "control/ControlFonts.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/WaveformBuffer.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "resource/StrokeStyleList.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Component {

namespace {

using Brush = Window::WindowDrawTarget::Brush;
using Effect::EffectBase;

int32_t pixel(int64_t value)
{
    // Far off-screen coordinates are clipped anyway; keep them inside what Direct2D takes.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -100000000, 100000000));
}

// Maps getObjectType() to a brush pair, taking the Select variant for selected objects. Types 1
// and 3 share the video brushes, 4 and 6 share the video filter brushes, and any unlisted value
// gets the control brushes.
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
    // Only the first effect is tested, and it must be an input that is not disabled.
    if (effects.empty() || effects[0]->kind != EffectBase::KindInput || effects[0]->disabled) {
        return false;
    }
    if (effects[0]->media == EffectBase::MediaAudio) {
        return true;
    }
    // A video-and-audio input counts only when the second effect also handles audio and
    // getTrackNum(0) is non-zero.
    return effects[0]->media == EffectBase::MediaVideoAudio && effects.size() >= 2 &&
           (effects[1]->media == EffectBase::MediaAudio || effects[1]->media == EffectBase::MediaVideoAudio) &&
           effects[0]->getTrackNum(0) != 0;
}

bool isEnabled(const Edit::Object& object)
{
    if (object.effects.empty()) {
        return false;
    }
    // An object led by a filter counts as enabled while any of its effects is on; any other object
    // follows its first effect.
    if (object.effects.front()->kind == EffectBase::KindFilter) {
        return std::any_of(object.effects.begin(), object.effects.end(), [](const auto& e) { return !e->disabled; });
    }
    return !object.effects.front()->disabled;
}

// A video object that also carries sound shows an audio band.
bool carriesAudio(const Edit::Object& object)
{
    const auto& effects = object.effects;
    return effects.size() >= 2 && effects[0]->kind == EffectBase::KindInput &&
           effects[0]->media == EffectBase::MediaVideoAudio && effects[1]->media == EffectBase::MediaVideoAudio &&
           effects[0]->getTrackNum(0) != 0;
}

} // namespace

void TimelineRowPainter::drawRow(int layer, int width, int height)
{
    const TimelineGeometry::Mapping& map = rows_.mapping;
    const int64_t f0 = map.firstFrame;
    // Columns become frames as width * 10000 / zoom, plus one frame for a partial column at the
    // right: width 800 at zoom 5000 gives f1 = f0 + 1601.
    const int64_t f1 = map.firstFrame + int64_t(width) * 10000 / map.zoom + 1;
    const Edit::Scene& scene = rows_.scene;
    const bool hidden = scene.getLayer(layer).layer->hidden;

    // Hover in the layer header wins over the hidden colour.
    const Brush background = layer == rows_.headerHoveredLayer ? Brush::LayerHover
                             : hidden                          ? Brush::LayerDisable
                                                               : Brush::Layer;
    target_.fillBackground(target_.solidBrush(background));
    if (rows_.settings.displayLayerRange) {
        const auto clampInt = [](int64_t value) { return static_cast<int>(std::min<int64_t>(value, INT32_MAX)); };
        scene.forEachLayerRange(layer, clampInt(f0), clampInt(f1), [&](int a, int b, bool last) {
            const int64_t t = map.px(a);
            // A range runs to the end of frame b, clipped at f1. Its frame lines sit one pixel
            // inside each edge, and only the last range also gets a bottom line.
            const int64_t u = map.px(std::min<int64_t>(int64_t(b) + 1, f1));
            target_.fillRectangle(pixel(t), 0, pixel(u), height, target_.solidBrush(Brush::LayerRange));
            target_.drawLine(pixel(t + 1), 0, pixel(t + 1), height, target_.solidBrush(Brush::LayerRangeFrame), 2,
                             nullptr);
            target_.drawLine(pixel(u - 1), 0, pixel(u - 1), height, target_.solidBrush(Brush::LayerRangeFrame), 2,
                             nullptr);
            if (last) {
                target_.drawLine(pixel(t + 2), height - 1, pixel(u - 2), height - 1,
                                 target_.solidBrush(Brush::LayerRangeFrame), 2, nullptr);
            }
        });
    }
    if (rows_.settings.tempoGrid) {
        for (const TimelineGeometry::TempoLine& line : TimelineGeometry::tempoGridLines(map, scene, f0, f1)) {
            target_.drawLine(pixel(line.x), 1, pixel(line.x), height,
                             target_.solidBrush(line.bar ? Brush::Border : Brush::GuideLine), 1, strokes_.get(1));
        }
    }
    const int64_t sceneEnd = map.px(int64_t(scene.getLastFrame()) + 1);
    // The column after the last frame must lie within the row for the area from there to the right
    // edge to be filled.
    if (sceneEnd <= width) {
        target_.fillRectangle(pixel(sceneEnd), 0, width, height, target_.solidBrush(Brush::LayerDisable));
        target_.drawLine(pixel(sceneEnd), 1, pixel(sceneEnd), height, target_.solidBrush(Brush::GuideLine), 1, nullptr);
    }
    target_.drawLine(-1, 0, width + 1, 0, target_.solidBrush(Brush::Border), 1, nullptr);
    // Objects are drawn before the cursor so that the cursor stays on top of them.
    drawObjects(layer, f0, f1, width, height);
    drawRowCursor(f0, f1, height);
}

void TimelineRowPainter::drawBand()
{
    const Window::Rect& band = rows_.band;
    if (band.width != 0 && band.height != 0) {
        target_.drawRectangle(band.x, band.y, band.x + band.width, band.y + band.height,
                              target_.solidBrush(Brush::BorderSelect), 2, strokes_.get(1));
    }
}

void TimelineRowPainter::drawObjects(int layer, int64_t f0, int64_t f1, int width, int height)
{
    const TimelineGeometry::Mapping& map = rows_.mapping;
    const auto& list = rows_.scene.getLayer(layer);
    const bool hidden = list.layer->hidden;
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::LayerObject];
    // Centres the name vertically in the body below the 6-pixel top strip.
    const int textTop = 6 + static_cast<int>((height - 6 - format.getHeight()) / 2);
    int64_t limit = -100000;
    const int from = static_cast<int>(std::clamp<int64_t>(f0, INT_MIN, INT_MAX));
    // The loop starts at the index lowerBoundEndFrame gives for f0 and stops at the first object
    // starting after f1, which relies on the list being in start order.
    for (size_t i = list.lowerBoundEndFrame(from); i < list.objects.size(); ++i) {
        const Edit::Object& object = *list.objects[i];
        if (object.start > f1) {
            break;
        }
        int64_t l = map.px(object.start);
        int64_t r = map.px(int64_t(object.end) + 1);
        // limit carries over from object to object in this row; an object that placeRun rejects
        // gets no fill, name or marks.
        if (!TimelineGeometry::placeRun(limit, l, r)) {
            continue;
        }
        const Brush body = bodyBrush(object.getObjectType(), object.selected);
        if (object.selected) {
            target_.fillRectangle(pixel(l), 6, pixel(r), height, target_.solidBrush(body));
        } else {
            target_.fillRectangleHorizontalGradient(pixel(l), 6, pixel(r), height,
                                                    target_.styleBrushes->gradient(body));
            // The audio band covers the lower half of the body and the clipping band the lower
            // quarter: with height 30 they start at y 18 and y 27.
            if (carriesAudio(object)) {
                target_.fillRectangleVerticalGradient(pixel(l), (height + 5) / 2 + 1, pixel(r), height,
                                                      target_.styleBrushes->gradient(Brush::ObjectAudioFade));
            }
            if (object.clipping) {
                target_.fillRectangleVerticalGradient(pixel(l), (3 * height + 15) / 4 + 1, pixel(r), height,
                                                      target_.styleBrushes->gradient(Brush::ClippingObject));
            }
        }
        // Objects 5 pixels wide or less get only their fill.
        if (r - l <= 5) {
            continue;
        }
        // drawWaveform runs only when the setting is on, the layer is shown and the object has
        // sound to show; its result says whether the name gives way.
        const bool nameHidden = rows_.settings.displayWaveform && !hidden && showsWaveform(object) &&
                                drawWaveform(list.objects[i], f0, l, r, width, height);
        if (!object.effects.empty() && !nameHidden) {
            int64_t x0 = l + 4;
            if (rows_.settings.displayObjectNameFromHead) {
                // With the head setting, the name stays at column 1 or more, so it remains in
                // sight when the object's start has scrolled off the left.
                x0 = std::max<int64_t>(x0, 1);
            }
            if (r - x0 > 0) {
                const std::wstring name = object.effects.front()->getDisplayName();
                const bool plain = !hidden && isEnabled(object);
                target_.drawText(name.c_str(), format.createResource(),
                                 target_.solidBrush(plain ? Brush::Text : Brush::TextDisable), pixel(x0), textTop,
                                 pixel(r - x0), height - textTop);
            }
        }
        for (int k = 1; k <= static_cast<int>(object.points.size()); ++k) {
            // ((frame - f0) * 2 + 1) * zoom / 20000 is the middle of that frame's column: at zoom
            // 10000, frame f0 + 3 gives column 3.
            const int64_t centre = ((TimelineGeometry::pointFrame(object, k) - f0) * 2 + 1) * map.zoom / 20000;
            drawMiddlePointMark(centre, l, r, Brush::ObjectSection);
        }
    }

    // The hovered object's highlight, then the focus outline.
    const auto overlaps = [&](const Edit::Object& object) { return object.end >= f0 && object.start <= f1; };
    const Edit::Object* hovered = rows_.hovered;
    if (hovered && hovered->layer == layer && overlaps(*hovered)) {
        const Edit::Object& object = *hovered;
        const int64_t l = map.px(object.start);
        const int64_t r = map.px(int64_t(object.end) + 1);
        // The width is kept at one pixel or more so a zero-width object still gets a hover
        // outline.
        const int64_t r2 = r == l ? r + 1 : r;
        if (object.selected) {
            // During a trim, a selected hovered object shows only the grabbed edge; r - 1 is held
            // at l or more for narrow objects.
            if (rows_.grip == TimelineGrip::StartEdge) {
                target_.drawLine(pixel(l), 6, pixel(l), height, target_.solidBrush(Brush::BorderSelect), 2, nullptr);
            } else if (rows_.grip == TimelineGrip::EndEdge) {
                target_.drawLine(pixel(std::max(l, r - 1)), 6, pixel(std::max(l, r - 1)), height,
                                 target_.solidBrush(Brush::BorderSelect), 2, nullptr);
            }
        } else {
            target_.drawRectangle(pixel(l), 6, pixel(r2), height, target_.solidBrush(Brush::ObjectHover), 2, nullptr);
        }
        if (rows_.hoveredPart == TimelineGeometry::Part::MiddlePoint && rows_.hoveredIndex > 0) {
            const int64_t m =
                ((TimelineGeometry::pointFrame(object, rows_.hoveredIndex) - f0) * 2 + 1) * map.zoom / 20000;
            if (r2 - l > 3) {
                drawMiddlePointMark(m, l, r2, Brush::BorderSelect);
            }
            if (rows_.grip == TimelineGrip::MiddlePoint && object.selected) {
                target_.drawLine(pixel(m), 6, pixel(m), height, target_.solidBrush(Brush::BorderSelect), 2, nullptr);
            }
        }
    }
    const Edit::Object* focus = rows_.focus;
    // The focus outline is drawn only for an unselected object on this layer that overlaps the
    // visible frames.
    if (focus && focus->layer == layer && !focus->selected && overlaps(*focus)) {
        const int64_t l = map.px(focus->start);
        const int64_t r = map.px(int64_t(focus->end) + 1);
        // Half-pixel offsets put the outline on pixel centres, and the fifth corner repeats the
        // first to close the path.
        const float right = static_cast<float>(r + (r == l ? 1 : 0)) - 0.5f;
        const D2D1_POINT_2F corners[] = {
            {static_cast<float>(l) + 0.5f, 6.5f},
            {right, 6.5f},
            {right, static_cast<float>(height) - 0.5f},
            {static_cast<float>(l) + 0.5f, static_cast<float>(height) - 0.5f},
            {static_cast<float>(l) + 0.5f, 6.5f},
        };
        target_.drawPath(corners, 5, target_.solidBrush(Brush::BorderSelect), 1.2f, strokes_.get(0));
    }
}

bool TimelineRowPainter::drawWaveform(const std::shared_ptr<Edit::Object>& shown, int64_t f0, int64_t left,
                                      int64_t right, int width, int height)
{
    const Edit::Object& object = *shown;
    // Limits the columns to those inside the row; an object with nothing left on screen draws no
    // waveform and keeps its name.
    right = std::min<int64_t>(right, width) - 1;
    left = std::max<int64_t>(left, 0);
    if (left >= right) {
        return false;
    }
    const EffectBase& input = *object.effects.front();
    const std::shared_ptr<::Media::WaveformBuffer> wave = input.getWaveform();
    if (!wave || wave->pointCount <= 0) {
        return false;
    }
    // The name gives way to the waveform when the setting says so or when the object is hovered,
    // and the stronger waveform brush goes with a hidden name.
    const bool nameHidden = rows_.settings.hideObjectNameWaveform || rows_.hovered == &object;
    ID2D1SolidColorBrush* brush = target_.solidBrush(nameHidden ? Brush::ObjectWaveform : Brush::ObjectWaveformSecond);
    const double zoom = static_cast<double>(rows_.mapping.zoom);
    // Example: a start trimmed from 100 to 120 gives shift 20, so the column at frame 130 is read
    // as frame 150. That is 30 frames into the object, just as frame 130 was before the trim.
    const double shift = rows_.trimmedStartOrigin && rows_.scene.editState.selection.objects.size() == 1
                             ? static_cast<double>(object.start) - static_cast<double>(*rows_.trimmedStartOrigin)
                             : 0.0;
    // The play position of the media at a column, as the render of that frame would find it.
    Render::RenderContext context;
    // The record takes a scene it could change; the position only reads it.
    context.scene = const_cast<Edit::Scene*>(&rows_.scene);
    context.object = shown;
    const auto position = [&](int64_t x) {
        // Column x begins x * 10000 / zoom frames past f0; the floor gives the whole frame, and
        // time keeps the fraction.
        const double frame = static_cast<double>(x) * 10000.0 / zoom + static_cast<double>(f0) + shift;
        context.frame = static_cast<int>(std::floor(frame));
        context.time = frame;
        Render::ObjectSection::set(context.section, object, context.frame, frame);
        return static_cast<double>(input.getWaveformPosition(context));
    };
    const int64_t n = wave->pointCount;
    const double last = static_cast<double>(n - 1);
    // The value range 0..256 spans the body height (height - 6). At height 38 the scale is 0.125,
    // so hi 200 puts the top at y 13.
    const double scale = static_cast<double>(height - 6) / 256.0;
    // A strip drawn again (the playback cursor leaving it, every shown frame) takes its columns only.
    int64_t from = left;
    int64_t to = right;
    // A non-empty strip narrows the loop to its own columns plus one on each side.
    if (rows_.stripRight > rows_.stripLeft) {
        from = std::max(from, rows_.stripLeft - 1);
        to = std::min(to, rows_.stripRight + 1);
    }
    // Each column uses the positions at its left and right edges, and p0 is carried over so each
    // edge is computed once.
    double p0 = position(from);
    for (int64_t x = from; x < to; ++x) {
        const double p1 = position(x + 1);
        // Columns with an edge outside 0..pointCount - 1 are left empty.
        if (p0 >= 0.0 && p0 <= last && p1 >= 0.0 && p1 <= last) {
            const TimelineGeometry::WaveColumn column =
                TimelineGeometry::waveformColumn(wave->points(), n, p0, p1, rows_.settings.displayAbsoluteWaveform);
            const int32_t top = static_cast<int32_t>(std::lround(height - column.hi * scale));
            const int32_t bottom = static_cast<int32_t>(std::lround(height - column.lo * scale));
            target_.fillRectangle(pixel(x), top, pixel(x + 1), std::max(bottom, top + 1), brush);
        }
        p0 = p1;
    }
    return nameHidden;
}

void TimelineRowPainter::drawMiddlePointMark(int64_t x, int64_t left, int64_t right, Brush brush)
{
    // The triangle runs from y 2 in the top strip down to the body top at y 6. It is about nine
    // pixels wide and is cut to the object's columns.
    const D2D1_POINT_2F triangle[] = {
        {static_cast<float>(std::max(left, x - 4)), 2.0f},
        {static_cast<float>(std::min(x + 5, right)), 2.0f},
        {static_cast<float>(x) + 0.5f, 6.0f},
    };
    target_.fillPath(triangle, target_.solidBrush(brush));
}

void TimelineRowPainter::drawRowCursor(int64_t f0, int64_t f1, int height)
{
    const int64_t cursor = rows_.cursorFrame;
    if (cursor < f0 || cursor > f1) {
        return;
    }
    const int64_t l = rows_.mapping.px(cursor);
    const int64_t r = rows_.mapping.px(cursor + 1);
    // A frame narrower than 2 pixels gets a one-pixel line; a wider frame has its whole column
    // filled.
    if (r - l < 2) {
        target_.drawLine(pixel(l), 1, pixel(l), height, target_.solidBrush(Brush::FrameCursor), 1, nullptr);
    } else {
        target_.fillRectangle(pixel(l), 1, pixel(r), height, target_.solidBrush(Brush::FrameCursorWide));
    }
}

} // namespace Component
