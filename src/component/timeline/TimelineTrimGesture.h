#pragma once

#include "component/timeline/TimelineObjectGesture.h"

namespace Component {

// Moves the start or the end of the selected objects. The first selected object's clamp decides
// each step; every other object takes what its own clamp allows of it. A start change keeps the
// middle points on their frames. At the end each input hears where its edge began.
class TimelineTrimGesture : public TimelineObjectGesture {
public:
    TimelineTrimGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab, int x, int y);

    // Without a selection the grabbed object is selected, with the members of its group whose
    // same edge lies on the same frame (all of them with Shift).
    static void selectForTrim(EditComponent& timeline, const Grab& grab);

    TimelineGrip grip() const override { return start_ ? TimelineGrip::StartEdge : TimelineGrip::EndEdge; }
    std::optional<int64_t> trimmedStartOrigin() const override;

protected:
    void applyFrames(int64_t& delta) override;
    std::vector<int64_t> snapCandidates(int64_t delta) const override;
    void finishing() override;

private:
    const bool start_;
    // Each selected object's edge at the press.
    std::vector<int64_t> pressEdges_;
};

} // namespace Component
