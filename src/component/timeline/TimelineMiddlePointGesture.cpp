/*
 * Moves one middle point of the single selected object by the frame steps the base gesture hands
 * in, optionally dragging the start or the end along, and shows the point's time after each step.
 * The constructor fixes the side once, from Shift and the press position. applyFrames clamps each
 * delta, edits the object inside one update section and then refreshes either its layer or the
 * whole view.
 */
#include "component/timeline/TimelineMiddlePointGesture.h"

#include "component/timeline/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "window/KeyState.h"

namespace Component {

TimelineMiddlePointGesture::TimelineMiddlePointGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab,
                                                       int x, int y)
    : TimelineObjectGesture(timeline, area, std::move(grab), x, y)
{
    if (Window::isKeyDown(VK_SHIFT) && grab_.part == TimelineGeometry::Part::MiddlePoint) {
        // Pressing left of the point's pixel column carries the start and the earlier points;
        // pressing at or right of it carries the later points and the end.
        side_ = x < timeline.px(TimelineGeometry::pointFrame(*grab_.object, grab_.index))
                    ? TimelineGeometry::PointDrag::WithLeft
                    : TimelineGeometry::PointDrag::WithRight;
    }
    showMoveTime();
}

std::vector<int64_t> TimelineMiddlePointGesture::snapCandidates(int64_t delta) const
{
    return {TimelineGeometry::pointFrame(*grab_.object, grab_.index) + delta};
}

void TimelineMiddlePointGesture::applyFrames(int64_t& delta)
{
    Edit::Scene& scene = timeline_.scene();
    const int index = grab_.index;
    // index is 1-based into points (points[index - 1]). An index outside 1..points.size(), or a
    // selection of anything but one object, makes the step do nothing and report zero.
    if (selected().size() != 1 || index < 1 || index > static_cast<int>(grab_.object->points.size())) {
        delta = 0;
        return;
    }
    Edit::Object& object = *grab_.object;
    delta = TimelineGeometry::clampPointDelta(scene, object, index, side_, delta);
    if (delta != 0) {
        const int lastFrame = scene.getLastFrame();
        {
            Edit::UpdateSection section = edit_.createUpdateSection();
            section.settingSectionCountReset = true;
            section.timeWindowRefresh = true;
            const size_t k = static_cast<size_t>(index - 1);
            const int d = static_cast<int>(delta);
            if (side_ == TimelineGeometry::PointDrag::Alone) {
                object.points[k] += d;
            } else if (side_ == TimelineGeometry::PointDrag::WithLeft) {
                // Moving start by d carries the points up to k along, and those after k are
                // lowered by d so they keep their place.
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
            if (side_ != TimelineGeometry::PointDrag::Alone) {
                section.layersChanged = true;
                scene.markChanged(object, true);
            }
        }
        // The update section's scope has already closed here, so the last frame is compared after
        // the edit.
        const bool all = lastFrame != scene.getLastFrame() || scene.editState.selection.rangeObjectSelected;
        timeline_.refreshView(all ? -1 : object.layer);
    }
    showMoveTime();
}

} // namespace Component
