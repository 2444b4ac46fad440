/*
 * Gives the object gestures their shared behaviour. At the press it records undo state for the
 * selection. It turns pointer steps and arrow keys into frame deltas, snapping only the pointer
 * steps, and passes them to the subclass's applyFrames. At the end it treats an unmoved press as a
 * click and closes the undo group. currentFrame_ advances only by what applyFrames reports done,
 * so later deltas are measured from where the objects really are.
 */
#include "component/timeline/TimelineObjectGesture.h"

#include "component/timeline/EditComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "system/Log.h"
#include "system/Text.h"
#include "window/ToolTips.h"
#include "window/WindowControl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

namespace Component {

using Part = TimelineGeometry::Part;

TimelineObjectGesture::TimelineObjectGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab, int x,
                                             int y)
    : TimelineGesture(timeline, area), edit_(timeline.edit), grab_(std::move(grab)), pressLayer_(timeline.layerAt(y)),
      pressFrame_(timeline.frameAt(x)), currentLayer_(pressLayer_), currentFrame_(pressFrame_), undo_(edit_),
      footprint_(Edit::getObjectListRange(timeline.view().selection.objects))
{
    // Each selected object goes into the undo group before the first step changes it.
    for (const auto& object : selected()) {
        edit_.getHooks().getUndo().pushObjectUpdate(object);
    }
}

const std::vector<std::shared_ptr<Edit::Object>>& TimelineObjectGesture::selected() const
{
    return timeline_.view().selection.objects;
}

void TimelineObjectGesture::drag(int x, int y)
{
    // Any pointer step counts as a move, even one that changes nothing, so the end no longer
    // treats the press as a click.
    moved_ = true;
    dragTo(x, y);
}

void TimelineObjectGesture::dragTo(int x, int)
{
    int64_t delta = timeline_.frameAt(x) - currentFrame_;
    applySnap(delta);
    stepFrames(delta);
}

bool TimelineObjectGesture::stepFrames(int64_t delta)
{
    applyFrames(delta);
    currentFrame_ += delta;
    moved_ = true;
    // Object gestures always take arrow keys, and these steps skip snapping.
    return true;
}

void TimelineObjectGesture::applySnap(int64_t& delta) const
{
    if (!edit_.settings.layerObjectMoveSnap) {
        return;
    }
    const Edit::SceneEditState& view = timeline_.view();
    const TimelineGeometry::Mapping mapping{view.zoom.value, view.displayFrame, view.displayLayer,
                                            timeline_.layerHeight, timeline_.visibleFrames};
    const TimelineGeometry::SnapTargets targets{timeline_.settings.tempoGrid != 0, view.cursorFrame};
    delta += TimelineGeometry::snapAdjustment(mapping, timeline_.scene(), targets, snapCandidates(delta));
}

TimelineGesture::Outcome TimelineObjectGesture::end()
{
    bool repaint = false;
    if (!moved_) {
        // A click on an object that was already selected takes it out again.
        Edit::Selection& selection = timeline_.view().selection;
        // exchange clears alreadySelected whether or not the object is still in the list.
        if (const Edit::Object* again = std::exchange(selection.alreadySelected, nullptr)) {
            auto& objects = selection.objects;
            const auto found =
                std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == again; });
            if (found != objects.end()) {
                (*found)->selected = false;
                objects.erase(found);
                repaint = true;
            }
        }
    }
    finish();
    // An object gesture is always over at its end, and it reports a change only when some step
    // happened.
    return {true, moved_, repaint};
}

void TimelineObjectGesture::finish()
{
    // A throwing finishing() is only logged, so the undo group still closes and the tooltip still
    // hides.
    try {
        finishing();
    } catch (const std::exception& error) {
        System::Log::warn("Component::TimelineObjectGesture::finish", "%s", error.what());
    }
    undo_.close();
    Window::ToolTips::hide();
}

void TimelineObjectGesture::showMoveTime() const
{
    if (!timeline_.settings.showMoveObjectTime || grab_.part == Part::Body) {
        return;
    }
    const Edit::Object& object = *grab_.object;
    const int64_t b = grab_.part == Part::LeftEdge    ? int64_t(object.start)
                      : grab_.part == Part::RightEdge ? int64_t(object.end) + 1
                                                      : TimelineGeometry::pointFrame(object, grab_.index);
    const Edit::Scene& scene = timeline_.scene();
    // Seconds per frame is videoScale / videoRate, with the rate held at 1 or more so it never
    // divides by zero.
    const double perFrame = static_cast<double>(scene.videoScale) / std::max(scene.videoRate, 1);
    const double relative = static_cast<double>(b - object.start) * perFrame;
    const double magnitude = std::abs(relative);
    const int64_t whole = static_cast<int64_t>(magnitude);
    wchar_t relativeText[48];
    // The relative time is a signed mm:ss.cc from the object's start, and minutes are not wrapped.
    // Example: videoRate 30, videoScale 1 and b 95 frames after start give 3.166 s, which prints
    // as 00:03.16.
    std::swprintf(relativeText, std::size(relativeText), L"%ls%02lld:%02lld.%02lld", relative < 0 ? L"-" : L"",
                  static_cast<long long>(whole / 60), static_cast<long long>(whole % 60),
                  static_cast<long long>(static_cast<int64_t>(magnitude * 100) % 100));
    const std::wstring text =
        System::formatTimeCentisecond(static_cast<double>(b) * perFrame) + L" ( " + relativeText + L" )";
    // The tooltip sits at the column of frame b, three pixels below the bottom of the object's
    // row, and is converted to screen coordinates.
    POINT point{static_cast<LONG>(area_.rect.x + timeline_.px(b)),
                static_cast<LONG>(area_.rect.y +
                                  (object.layer - timeline_.view().displayLayer + 1) * timeline_.layerHeight + 3)};
    ::ClientToScreen(area_.hwnd, &point);
    Window::ToolTips::showText(point, text, 0);
}

} // namespace Component
