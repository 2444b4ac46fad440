/*
 * Keeps a band between the press point and the pointer and grows the selection from it. Each drag
 * adds the unselected objects under the band, so shrinking it never deselects anything.
 */
#include "component/timeline/TimelineBandGesture.h"

#include "component/timeline/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "window/WindowControl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Component {

TimelineBandGesture::TimelineBandGesture(EditComponent& timeline, Window::WindowControl& area, int x, int y)
    : TimelineGesture(timeline, area), pressX_(x), pressY_(y), band_{x, y, 0, 0}
{
}

void TimelineBandGesture::drag(int x, int y)
{
    // A press at (50, 40) dragged to (20, 60) gives {20, 40, 30, 20}.
    band_ = {std::min(pressX_, x), std::min(pressY_, y), std::abs(x - pressX_), std::abs(y - pressY_)};
    selectInBand();
}

TimelineGesture::Outcome TimelineBandGesture::end()
{
    // The third outcome field reports whether the band had area.
    const bool shown = band_.width != 0 && band_.height != 0;
    band_ = {};
    return {false, false, shown};
}

void TimelineBandGesture::selectInBand()
{
    const int top = timeline_.layerAt(std::max(band_.y, 0));
    const int bottom = timeline_.layerAt(std::min(band_.y + band_.height, area_.rect.height));
    const int64_t from = timeline_.frameAt(std::max(band_.x, 0));
    const int64_t to = timeline_.frameAt(std::min(band_.x + band_.width, area_.rect.width));
    Edit::Scene& scene = timeline_.scene();
    for (int layer = std::max(top, 0); layer <= bottom && layer < scene.getLayerCount(); ++layer) {
        const auto& list = scene.getLayer(layer);
        const int start = static_cast<int>(std::clamp<int64_t>(from, INT_MIN, INT_MAX));
        // Scans from lowerBoundEndFrame of the band's first frame and stops at the first object
        // starting after its last frame.
        for (size_t i = list.lowerBoundEndFrame(start); i < list.objects.size(); ++i) {
            if (list.objects[i]->start > to) {
                break;
            }
            if (!list.objects[i]->selected) {
                timeline_.edit.getFocus().selectObject(list.objects[i], false);
            }
        }
    }
    // Fires once per drag step, even when nothing was added.
    timeline_.edit.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
}

} // namespace Component
