/*
 * Two drag gestures on the timeline. The cursor gesture moves the cursor to the pointer's column
 * at the press and on every drag. The pan gesture moves the view relative to where it stood at the
 * press, clamped to the scroll extents.
 */
#include "component/timeline/TimelineViewGestures.h"

#include "component/timeline/EditComponent.h"

#include <algorithm>

namespace Component {

TimelineCursorGesture::TimelineCursorGesture(EditComponent& timeline, Window::WindowControl& area, int x)
    : TimelineGesture(timeline, area)
{
    timeline_.setCursorFromPixel(x);
}

void TimelineCursorGesture::drag(int x, int)
{
    timeline_.setCursorFromPixel(x);
}

TimelinePanGesture::TimelinePanGesture(EditComponent& timeline, Window::WindowControl& area)
    : TimelineGesture(timeline, area), pressFirstLayer_(timeline.view().displayLayer),
      pressFirstFrame_(timeline.view().displayFrame)
{
}

void TimelinePanGesture::drag(int dx, int dy)
{
    // The furthest first row and first frame are the extent minus what fits on screen, never below
    // 0.
    const int64_t lastLayer = std::max<int64_t>(0, timeline_.layerExtent.value - timeline_.visibleRows);
    const int64_t lastFrame = std::max<int64_t>(0, timeline_.frameExtent.value - timeline_.visibleFrames);
    // Offsets are applied to the press position, so rounding does not build up. dy is cut to whole
    // layers, and dx becomes frames through the zoom, e.g. zoom 20000 (2 px per frame) with dx 30
    // shows content 15 frames earlier.
    const int64_t layer = std::clamp<int64_t>(pressFirstLayer_ - dy / timeline_.layerHeight, 0, lastLayer);
    const int64_t frame =
        std::clamp<int64_t>(pressFirstFrame_ - int64_t(dx) * 10000 / timeline_.view().zoom.value, 0, lastFrame);
    // The cursor frame is passed back unchanged; only the scroll position moves.
    timeline_.setView(static_cast<int>(layer), frame, timeline_.view().cursorFrame);
}

} // namespace Component
