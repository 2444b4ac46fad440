/*
 * Moves every selected object by whole layers and frames during a drag, and by frames alone for
 * arrow keys. Each drag step turns the pointer into deltas from the current position, snaps them,
 * optionally locks them to one axis with Shift, auto-scrolls, then lets moveSelection fit them.
 * The deltas moveSelection hands back are what currentLayer_ and currentFrame_ advance by, so
 * these track the real offset from the press.
 */
#include "component/timeline/TimelineMoveGesture.h"

#include "component/timeline/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "window/KeyState.h"
#include "window/WindowControl.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <climits>

namespace Component {

namespace {

int toFrame(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t towardZero(int64_t value)
{
    // Shrinks the magnitude by one: 3 gives 2, -3 gives -2, and 0 stays 0.
    return value > 0 ? value - 1 : value < 0 ? value + 1 : 0;
}

} // namespace

std::vector<int64_t> TimelineMoveGesture::snapCandidates(int64_t delta) const
{
    const Edit::Object& object = *grab_.object;
    // End is inclusive, so the frame after it is the right edge that snaps.
    return {object.start + delta, int64_t(object.end) + 1 + delta};
}

void TimelineMoveGesture::dragTo(int x, int y)
{
    if (selected().empty()) {
        area_.mouseService->getCursors().setCursor(Window::Cursor::No);
        return;
    }
    int64_t dl = timeline_.layerAt(int64_t(y) - 3) - currentLayer_;
    int64_t df = timeline_.frameAt(x) - currentFrame_;
    applySnap(df);
    if (Window::isKeyDown(VK_SHIFT)) {
        const int64_t g = currentFrame_ + df - pressFrame_;
        const int64_t l = currentLayer_ + dl - pressLayer_;
        // The totals since the press decide the axis. Keeping the layer move sets df so the frame
        // returns to pressFrame_ (press 100, current 120 gives df = -20); the other case returns
        // the layer instead.
        if (TimelineGeometry::keepsLayerMove(g, l, timeline_.view().zoom.value, timeline_.layerHeight)) {
            df = pressFrame_ - currentFrame_;
        } else {
            dl = pressLayer_ - currentLayer_;
        }
    }
    scrollToward(x, y);
    moveSelection(dl, df);
    currentLayer_ += static_cast<int>(dl);
    currentFrame_ += df;
}

// Auto-scroll, straight into the view; moveSelection repaints.
void TimelineMoveGesture::scrollToward(int x, int y)
{
    Edit::SceneEditState& view = timeline_.view();
    const int height = timeline_.layerHeight;
    const int64_t lastFirstLayer = std::max<int64_t>(0, timeline_.layerExtent.value - timeline_.visibleRows);
    if (y < 0) {
        // y is negative and the division truncates toward zero: with height 20, y = -10 scrolls
        // nothing and y = -45 scrolls up two layers.
        view.displayLayer = static_cast<int>(std::max<int64_t>(0, view.displayLayer + y / height));
    } else if (y >= area_.rect.height) {
        // Below the area: at least one layer per step, so objects reach the layers below.
        const int64_t first = view.displayLayer + 1 + (int64_t(y) - area_.rect.height) / height;
        view.displayLayer = static_cast<int>(std::max<int64_t>(view.displayLayer, std::min(first, lastFirstLayer)));
    }
    const int64_t zoom = view.zoom.value;
    if (x < 0) {
        // Pixels past the edge become frames as pixels * 10000 / zoom; with zoom 10000, x = -50
        // scrolls back 50 frames.
        view.displayFrame = toFrame(std::max<int64_t>(0, view.displayFrame - int64_t(-x) * 10000 / zoom));
    } else if (x >= area_.rect.width) {
        const int64_t last = std::max<int64_t>(0, timeline_.frameExtent.value - timeline_.visibleFrames);
        view.displayFrame =
            toFrame(std::min(last, view.displayFrame + (int64_t(x) - area_.rect.width + 1) * 10000 / zoom));
    }
}

void TimelineMoveGesture::applyFrames(int64_t& delta)
{
    int64_t layers = 0;
    moveSelection(layers, delta);
}

void TimelineMoveGesture::moveSelection(int64_t& dl, int64_t& df)
{
    Edit::Scene& scene = timeline_.scene();
    const auto objects = selected();
    if (objects.empty()) {
        dl = df = 0;
        return;
    }
    // footprint_ is the press position, so the current extremes are footprint_ plus the layer
    // offset so far. dl is cut so the selection stays within layers 0..layerExtent - 1.
    if (dl > 0) {
        const int64_t highest = footprint_.maxLayer + currentLayer_ - pressLayer_;
        dl = std::max<int64_t>(0, std::min(dl, timeline_.layerExtent.value - 1 - highest));
    } else if (dl < 0) {
        const int64_t lowest = footprint_.minLayer + currentLayer_ - pressLayer_;
        dl = std::max(dl, -lowest);
    }
    if (dl == 0 && df == 0) {
        return;
    }
    if (df < 0) {
        const int64_t firstStart = footprint_.minStart + currentFrame_ - pressFrame_;
        // No object may start before frame 0.
        df = std::max(df, -firstStart);
    }
    const int64_t df0 = df;
    const TimelineGeometry::Footprint footprint = TimelineGeometry::makeFootprint(footprint_);
    const Edit::SceneEditState& view = timeline_.view();
    // Each failed search shrinks dl by one toward zero and retries with the original df. Once dl
    // is zero, df is dropped, so the loop ends either at a free place or with no move.
    for (;;) {
        if (dl == 0 && df == 0) {
            // Nowhere to go: only show what auto-scroll did.
            timeline_.setView(view.displayLayer, view.displayFrame, view.cursorFrame);
            return;
        }
        const int layerOffset = static_cast<int>(currentLayer_ + dl - pressLayer_);
        const TimelineGeometry::Placement place =
            TimelineGeometry::findFreePlace(scene, footprint, layerOffset, currentFrame_ + df - pressFrame_,
                                            view.displayFrame, timeline_.visibleFrames);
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
        for (const auto& object : objects) {
            if (dl != 0) {
                scene.moveObjectToLayer(object, toFrame(object->layer + dl));
            }
            object->start = toFrame(object->start + df);
            object->end = toFrame(object->end + df);
            scene.markChanged(*object, true);
        }
    }
    // Only a single-layer selection that stays on its layer, with the scene length unchanged,
    // repaints just that layer.
    const bool all = dl != 0 || footprint_.minLayer != footprint_.maxLayer || lastFrame != scene.getLastFrame() ||
                     scene.editState.selection.rangeObjectSelected;
    timeline_.refreshView(all ? -1 : objects.front()->layer);
}

} // namespace Component
