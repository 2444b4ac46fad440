#pragma once

#include "component/timeline/TimelineGesture.h"
#include "component/timeline/TimelineUndoGroup.h"
#include "edit/ObjectList.h"

#include <memory>
#include <vector>

namespace Edit {
class EditService;
class Object;
} // namespace Edit

namespace Component {

// A gesture that changes the selected objects: it holds the grabbed object and part from the
// press and one undo group until its end, so the whole gesture is one undo step. Each step runs
// in an edit scope of its own without announcing a content change; the end announces it once.
class TimelineObjectGesture : public TimelineGesture {
public:
    // Where the press landed on which object.
    struct Grab {
        std::shared_ptr<Edit::Object> object;
        TimelineGeometry::Part part = TimelineGeometry::Part::Body;
        int index = -1;
    };

    TimelineObjectGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab, int x, int y);

    void drag(int x, int y) final;
    bool stepFrames(int64_t delta) final;
    Outcome end() final;

protected:
    // A pointer step, and one frame step after snapping (a drag step or an arrow key, which
    // never snaps); the step may shrink delta to what was done.
    virtual void dragTo(int x, int y);
    virtual void applyFrames(int64_t& delta) = 0;
    // The frames of the grabbed object that snap, moved by delta.
    virtual std::vector<int64_t> snapCandidates(int64_t delta) const = 0;
    // Runs before the group closes; its changes belong to the gesture's step.
    virtual void finishing() {}

    // Moves delta so that a snapping frame lands on a nearby edge, point, tempo line or cursor.
    void applySnap(int64_t& delta) const;
    // The tooltip with the time of the dragged edge or point.
    void showMoveTime() const;
    const std::vector<std::shared_ptr<Edit::Object>>& selected() const;

    Edit::EditService& edit_;
    const Grab grab_;
    const int pressLayer_;
    const int64_t pressFrame_;
    int currentLayer_;
    int64_t currentFrame_;
    bool moved_ = false;
    TimelineUndoGroup undo_;
    // Where the selection lay at the press.
    const Edit::ObjectListRange footprint_;

private:
    void finish();
};

} // namespace Component
