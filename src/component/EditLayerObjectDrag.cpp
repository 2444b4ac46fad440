/*
 * Carries out the single drag steps: snapping, moving the selection with auto-scroll, trimming
 * edges, moving middle points, and showing the time tooltip. Each step takes its delta by
 * reference and leaves in it the amount actually applied; callers add that to currentFrame_.
 * Changes are made inside an UpdateSection. Afterwards refreshView redraws either the one affected
 * layer or every layer, depending on whether the change stayed within one row.
 */
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "system/Text.h"
#include "window/ToolTips.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

// The steps by which a drag changes objects. Each step runs in an edit scope of its own without
// announcing a content change; the gesture announces it once at its end.
namespace Component {

namespace {

int toFrame(int64_t value)
{
    // Saturates to the int range instead of wrapping.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t towardZero(int64_t value)
{
    // Reduces the magnitude by one, e.g. 3 gives 2, -2 gives -1 and 0 stays 0.
    return value > 0 ? value - 1 : value < 0 ? value + 1 : 0;
}

} // namespace

void EditLayerObjectControl::applySnap(int64_t& delta)
{
    if (!hovered || !edit_.settings.layerObjectMoveSnap) {
        return;
    }
    const Edit::Object& object = *hovered;
    std::vector<int64_t> candidates;
    switch (mode) {
    case Mode::Move:
        // Both edges are tried, with the end as the frame after the last. For example, start 10,
        // end 19 and delta 5 gives 15 and 25.
        candidates = {object.start + delta, int64_t(object.end) + 1 + delta};
        break;
    case Mode::Start:
        candidates = {object.start + delta};
        break;
    case Mode::End:
        candidates = {int64_t(object.end) + 1 + delta};
        break;
    case Mode::Point:
        candidates = {TimelineGeometry::pointFrame(object, hoveredIndex) + delta};
        break;
    default:
        return;
    }
    const TimelineGeometry::SnapTargets targets{owner_.settings.tempoGrid != 0, owner_.view().cursorFrame};
    // The adjustment that brings a candidate onto a target is added to delta.
    delta += TimelineGeometry::snapAdjustment(mapping(), owner_.scene(), targets, candidates);
}

void EditLayerObjectControl::dragMove(int x, int y)
{
    int64_t dl = owner_.layerAt(int64_t(y) - 3) - currentLayer_;
    int64_t df = owner_.frameAt(x) - currentFrame_;
    applySnap(df);
    // Shift keeps the move on one axis. keepsLayerMove judges the total offset since the press,
    // and the other axis is set back to the press position.
    if (edit_.isKeyDown(VK_SHIFT)) {
        const int64_t g = currentFrame_ + df - pressFrame_;
        const int64_t l = currentLayer_ + dl - pressLayer_;
        if (TimelineGeometry::keepsLayerMove(g, l, owner_.view().zoom.value, owner_.layerHeight)) {
            df = pressFrame_ - currentFrame_;
        } else {
            dl = pressLayer_ - currentLayer_;
        }
    }

    // Auto-scroll, straight into the view; moveSelection repaints.
    Edit::SceneEditState& view = owner_.view();
    const int height = owner_.layerHeight;
    const int64_t lastFirstLayer = std::max<int64_t>(0, owner_.layerExtent.value - owner_.visibleRows);
    if (y < 0) {
        // Division rounds toward zero, so less than one row above the area does not scroll. For
        // example, y -45 with height 20 scrolls up 2 layers.
        view.displayLayer = static_cast<int>(std::max<int64_t>(0, view.displayLayer + y / height));
    } else if (y >= rect.height) {
        // Below the area: at least one layer per step, so objects reach the layers below.
        const int64_t first = view.displayLayer + 1 + (int64_t(y) - rect.height) / height;
        // For example, y at rect.height+5 scrolls one layer and rect.height+25 two, never past the
        // last first layer.
        view.displayLayer = static_cast<int>(std::max<int64_t>(view.displayLayer, std::min(first, lastFirstLayer)));
    }
    const int64_t zoom = view.zoom.value;
    if (x < 0) {
        // The overshoot becomes frames as -x*10000/zoom, e.g. zoom 10000 and x -30 goes 30 frames
        // back, not below 0.
        view.displayFrame = toFrame(std::max<int64_t>(0, view.displayFrame - int64_t(-x) * 10000 / zoom));
    } else if (x >= rect.width) {
        const int64_t last = std::max<int64_t>(0, owner_.frameExtent.value - owner_.visibleFrames);
        view.displayFrame = toFrame(std::min(last, view.displayFrame + (int64_t(x) - rect.width + 1) * 10000 / zoom));
    }

    moveSelection(dl, df);
    currentLayer_ += static_cast<int>(dl);
    currentFrame_ += df;
}

void EditLayerObjectControl::moveSelection(int64_t& dl, int64_t& df)
{
    Edit::Scene& scene = owner_.scene();
    const auto selected = scene.editState.selection.objects;
    if (selected.empty()) {
        dl = df = 0;
        return;
    }
    // The moved footprint must stay within the layers. For example, max layer 8, no offset so far
    // and 10 layers limits dl to 1; downward the lowest layer stops at 0.
    if (dl > 0) {
        const int64_t highest = footprint_.maxLayer + currentLayer_ - pressLayer_;
        dl = std::max<int64_t>(0, std::min(dl, owner_.layerExtent.value - 1 - highest));
    } else if (dl < 0) {
        const int64_t lowest = footprint_.minLayer + currentLayer_ - pressLayer_;
        dl = std::max(dl, -lowest);
    }
    if (dl == 0 && df == 0) {
        return;
    }
    if (df < 0) {
        const int64_t firstStart = footprint_.minStart + currentFrame_ - pressFrame_;
        // The earliest start of the moved selection stops at frame 0.
        df = std::max(df, -firstStart);
    }
    const int64_t df0 = df;
    const TimelineGeometry::Footprint footprint = TimelineGeometry::makeFootprint(footprint_);
    const Edit::SceneEditState& view = owner_.view();
    // If no free place exists, dl shrinks by one toward zero with the original frame delta
    // restored. Once dl is 0 the frame delta is dropped. For example, dl 2 tries 2, 1, 0 layers,
    // then no move.
    for (;;) {
        if (dl == 0 && df == 0) {
            // Nowhere to go: only show what auto-scroll did.
            owner_.setView(view.displayLayer, view.displayFrame, view.cursorFrame);
            return;
        }
        const int layerOffset = static_cast<int>(currentLayer_ + dl - pressLayer_);
        const TimelineGeometry::Placement place = TimelineGeometry::findFreePlace(
            scene, footprint, layerOffset, currentFrame_ + df - pressFrame_, view.displayFrame, owner_.visibleFrames);
        if (place.found) {
            df += place.change;
            break;
        }
        if (dl != 0) {
            dl = towardZero(dl);
            df = df0;
        } else {
            df = 0;
        }
    }
    const int lastFrame = scene.getLastFrame();
    {
        Edit::UpdateSection section = edit_.createUpdateSection();
        section.layersChanged = true;
        section.settingSectionCountReset = true;
        section.timeWindowRefresh = true;
        for (const auto& object : selected) {
            if (dl != 0) {
                scene.moveObjectToLayer(object, toFrame(object->layer + dl));
            }
            object->start = toFrame(object->start + df);
            object->end = toFrame(object->end + df);
            scene.markChanged(*object, true);
        }
    }
    // All rows are redrawn when layers changed, the selection spans layers, the scene length
    // changed or a range is selected; otherwise only the one row.
    const bool all = dl != 0 || footprint_.minLayer != footprint_.maxLayer || lastFrame != scene.getLastFrame() ||
                     scene.editState.selection.rangeObjectSelected;
    owner_.refreshView(all ? -1 : selected.front()->layer);
}

void EditLayerObjectControl::dragStart(int64_t& delta)
{
    dragEdge(delta, true);
}

void EditLayerObjectControl::dragEnd(int64_t& delta)
{
    dragEdge(delta, false);
}

// The first selected object's clamp decides the step; every other object takes what its own
// clamp allows of it. A start change keeps the middle points on their frames.
void EditLayerObjectControl::dragEdge(int64_t& delta, bool start)
{
    Edit::Scene& scene = owner_.scene();
    const auto selected = scene.editState.selection.objects;
    if (selected.empty()) {
        delta = 0;
        return;
    }
    const auto clamp = start ? &TimelineGeometry::clampStartDelta : &TimelineGeometry::clampEndDelta;
    delta = clamp(scene, *selected.front(), delta);
    if (delta != 0) {
        const int lastFrame = scene.getLastFrame();
        {
            Edit::UpdateSection section = edit_.createUpdateSection();
            section.layersChanged = true;
            section.settingSectionCountReset = true;
            section.timeWindowRefresh = true;
            for (const auto& object : selected) {
                // Each object may take less than the first object's step, or nothing.
                const int64_t d = clamp(scene, *object, delta);
                if (d == 0) {
                    continue;
                }
                if (start) {
                    object->start = toFrame(object->start + d);
                    for (int& point : object->points) {
                        // Points are stored relative to the start. For example, start 100 and
                        // point 50 (frame 150) with d 10 gives start 110 and point 40, still at
                        // frame 150.
                        point = toFrame(point - d);
                    }
                } else {
                    object->end = toFrame(object->end + d);
                }
                scene.markChanged(*object, true);
            }
        }
        // The scene length only changes with an end drag, so only then is it compared.
        const bool all = selected.size() != 1 || scene.editState.selection.rangeObjectSelected ||
                         (!start && lastFrame != scene.getLastFrame());
        owner_.refreshView(all ? -1 : selected.front()->layer);
    }
    showMoveTime();
}

void EditLayerObjectControl::dragMiddlePoint(int64_t& delta)
{
    Edit::Scene& scene = owner_.scene();
    const auto& selected = scene.editState.selection.objects;
    // Only a single selected object, with a 1-based index into its points, can have a point
    // dragged.
    if (selected.size() != 1 || hoveredIndex < 1 || !hovered ||
        hoveredIndex > static_cast<int>(hovered->points.size())) {
        delta = 0;
        return;
    }
    Edit::Object& object = *hovered;
    delta = TimelineGeometry::clampPointDelta(scene, object, hoveredIndex, subMode, delta);
    if (delta != 0) {
        const int lastFrame = scene.getLastFrame();
        {
            Edit::UpdateSection section = edit_.createUpdateSection();
            section.settingSectionCountReset = true;
            section.timeWindowRefresh = true;
            const size_t k = static_cast<size_t>(hoveredIndex - 1);
            const int d = static_cast<int>(delta);
            // Mode 0 moves one point. Mode 1 moves the start and pulls the later points back so
            // they keep their frames. Mode 2 moves this and later points together with the end.
            // Only modes 1 and 2 change the object's length, so only they mark layers changed.
            if (subMode == 0) {
                object.points[k] += d;
            } else if (subMode == 1) {
                object.start += d;
                for (size_t i = k + 1; i < object.points.size(); ++i) {
                    object.points[i] -= d;
                }
            } else {
                for (size_t i = k; i < object.points.size(); ++i) {
                    object.points[i] += d;
                }
                object.end += d;
            }
            if (subMode != 0) {
                section.layersChanged = true;
                scene.markChanged(object, true);
            }
        }
        const bool all = lastFrame != scene.getLastFrame() || scene.editState.selection.rangeObjectSelected;
        owner_.refreshView(all ? -1 : object.layer);
    }
    showMoveTime();
}

void EditLayerObjectControl::showMoveTime()
{
    // The tooltip needs the setting on and an edge or middle point hovered.
    if (!owner_.settings.showMoveObjectTime || !hovered || hoveredPart == Part::Body) {
        return;
    }
    const Edit::Object& object = *hovered;
    const int64_t b = hoveredPart == Part::LeftEdge    ? int64_t(object.start)
                      : hoveredPart == Part::RightEdge ? int64_t(object.end) + 1
                                                       : TimelineGeometry::pointFrame(object, hoveredIndex);
    const Edit::Scene& scene = owner_.scene();
    // Seconds per frame, with the rate at least 1, e.g. rate 30 and scale 1 gives 1/30.
    const double perFrame = static_cast<double>(scene.videoScale) / std::max(scene.videoRate, 1);
    const double relative = static_cast<double>(b - object.start) * perFrame;
    const double magnitude = std::abs(relative);
    const int64_t whole = static_cast<int64_t>(magnitude);
    wchar_t relativeText[48];
    // Offset from the object's start as minutes:seconds.centiseconds, e.g. 75.5 s gives 01:15.50,
    // with a minus sign when negative.
    std::swprintf(relativeText, std::size(relativeText), L"%ls%02lld:%02lld.%02lld", relative < 0 ? L"-" : L"",
                  static_cast<long long>(whole / 60), static_cast<long long>(whole % 60),
                  static_cast<long long>(static_cast<int64_t>(magnitude * 100) % 100));
    const std::wstring text =
        System::formatTimeCentisecond(static_cast<double>(b) * perFrame) + L" ( " + relativeText + L" )";
    // Placed under the object's row, 3 pixels below it, at the edge's x.
    POINT point{static_cast<LONG>(rect.x + owner_.px(b)),
                static_cast<LONG>(rect.y + (object.layer - owner_.view().displayLayer + 1) * owner_.layerHeight + 3)};
    ::ClientToScreen(hwnd, &point);
    Window::ToolTips::showText(point, text, 0);
}

} // namespace Component
