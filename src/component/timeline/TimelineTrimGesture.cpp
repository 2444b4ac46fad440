/*
 * Trims the start or the end edge of the selected timeline objects during a drag. The constructor
 * records each selected object's edge at the press. Each drag step then clamps one shared delta
 * and moves every object's edge inside one update section, then redraws one layer or the whole
 * view. snapCandidates offers the grabbed edge's frame for snapping. finishing hands each input
 * effect the edge recorded at the press, paired with the selection by position. selectForTrim
 * fills an empty selection from the grab.
 */
#include "component/timeline/TimelineTrimGesture.h"

#include "component/timeline/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "window/KeyState.h"

#include <algorithm>
#include <climits>

namespace Component {

namespace {

// Narrows a 64-bit frame to int by saturating at the int limits instead of wrapping, e.g. INT_MAX
// + 5 stays INT_MAX.
int trimFrame(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

// Only a LeftEdge grab trims starts; any other grabbed part trims ends.
TimelineTrimGesture::TimelineTrimGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab, int x, int y)
    : TimelineObjectGesture(timeline, area, std::move(grab), x, y),
      start_(grab_.part == TimelineGeometry::Part::LeftEdge)
{
    // pressEdges_ lines up with selected() by index, and finishing relies on that order.
    for (const auto& object : selected()) {
        pressEdges_.push_back(start_ ? object->start : object->end);
    }
    showMoveTime();
}

void TimelineTrimGesture::selectForTrim(EditComponent& timeline, const Grab& grab)
{
    Edit::EditService& edit = timeline.edit;
    Edit::Scene& scene = timeline.scene();
    Edit::Selection& selection = scene.editState.selection;
    // An existing selection is kept as it is, even when it does not include the grabbed object.
    if (!selection.objects.empty()) {
        return;
    }
    const Edit::Object& grabbed = *grab.object;
    edit.getFocus().selectObject(grab.object, false);
    if (grabbed.group) {
        const bool shift = Window::isKeyDown(VK_SHIFT);
        for (const auto& member : grabbed.group->getObjectList(scene)) {
            // Members that are already selected, or that lie on a locked layer, are skipped.
            if (member->selected || scene.getLayer(member->layer).layer->locked) {
                continue;
            }
            // A left-edge grab matches members by start frame, any other grab by end frame. Shift
            // adds every remaining member whatever its edges.
            const bool sameEdge = grab.part == TimelineGeometry::Part::LeftEdge ? member->start == grabbed.start
                                                                                : member->end == grabbed.end;
            if (shift || sameEdge) {
                selection.addObject(member, scene);
            }
        }
    }
    // Listeners hear only when something ended up selected.
    if (!selection.objects.empty()) {
        edit.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
    }
}

std::optional<int64_t> TimelineTrimGesture::trimmedStartOrigin() const
{
    // Only a start trim reports an origin, the earliest start in the footprint.
    if (!start_) {
        return std::nullopt;
    }
    return footprint_.minStart;
}

std::vector<int64_t> TimelineTrimGesture::snapCandidates(int64_t delta) const
{
    const Edit::Object& object = *grab_.object;
    // An end edge offers end + 1, the frame just after the object, e.g. end 99 with delta 10
    // offers 110.
    return {start_ ? object.start + delta : int64_t(object.end) + 1 + delta};
}

void TimelineTrimGesture::applyFrames(int64_t& delta)
{
    Edit::Scene& scene = timeline_.scene();
    const auto objects = selected();
    // With nothing selected the step is cancelled by zeroing delta, so the caller sees no
    // movement.
    if (objects.empty()) {
        delta = 0;
        return;
    }
    const auto clamp = start_ ? &TimelineGeometry::clampStartDelta : &TimelineGeometry::clampEndDelta;
    // The first selected object's clamp limits the shared delta. Each object is clamped again from
    // it, so some may move less or not at all.
    delta = clamp(scene, *objects.front(), delta);
    if (delta != 0) {
        // Taken before any change, so an end trim that lengthens or shortens the scene can be
        // detected below.
        const int lastFrame = scene.getLastFrame();
        {
            // The section lives only inside these braces, so it ends before the view is refreshed.
            Edit::UpdateSection section = edit_.createUpdateSection();
            section.layersChanged = true;
            section.settingSectionCountReset = true;
            section.timeWindowRefresh = true;
            for (const auto& object : objects) {
                const int64_t d = clamp(scene, *object, delta);
                if (d == 0) {
                    continue;
                }
                if (start_) {
                    object->start = trimFrame(object->start + d);
                    // Shifting the start by d moves each middle point by -d, so each stays on its
                    // frame, e.g. start 10 to 15 turns point 20 into 15.
                    for (int& point : object->points) {
                        point = trimFrame(point - d);
                    }
                } else {
                    object->end = trimFrame(object->end + d);
                }
                scene.markChanged(*object, true);
            }
        }
        // One layer is redrawn only for a single object with no range selection. An end trim must
        // also leave the scene's last frame unchanged. Otherwise -1 redraws every layer.
        const bool all = objects.size() != 1 || scene.editState.selection.rangeObjectSelected ||
                         (!start_ && lastFrame != scene.getLastFrame());
        timeline_.refreshView(all ? -1 : objects.front()->layer);
    }
    // The time readout is refreshed even when the clamp brought delta to zero.
    showMoveTime();
}

void TimelineTrimGesture::finishing()
{
    const auto objects = selected();
    // A selection whose size changed since the press no longer lines up with pressEdges_, so no
    // event is sent.
    if (objects.size() != pressEdges_.size() || objects.empty()) {
        return;
    }
    Edit::UpdateSection section = edit_.createUpdateSection();
    for (size_t i = 0; i < objects.size(); ++i) {
        Edit::Object& object = *objects[i];
        // Only objects whose first effect is an input get the event.
        if (object.effects.empty() || object.effects.front()->kind != Effect::EffectBase::KindInput) {
            continue;
        }
        // TimelineDragA for a start trim, TimelineDragB for an end trim. The last field is the
        // edge frame at the press, narrowed to int.
        Effect::ItemEvent event{start_ ? Effect::ItemEvent::TimelineDragA : Effect::ItemEvent::TimelineDragB, &section,
                                &object, object.effects.front(), static_cast<int>(pressEdges_[i])};
        object.effects.front()->procItemEvent(event);
    }
}

} // namespace Component
