#pragma once

#include "component/timeline/TimelineObjectGesture.h"

namespace Component {

// Moves one middle point of the one selected object. With Shift at the press the part on the
// pressed side of the point goes along: the start with the points before, or the points after
// with the end.
class TimelineMiddlePointGesture : public TimelineObjectGesture {
public:
    TimelineMiddlePointGesture(EditComponent& timeline, Window::WindowControl& area, Grab grab, int x, int y);

    TimelineGrip grip() const override { return TimelineGrip::MiddlePoint; }

protected:
    void applyFrames(int64_t& delta) override;
    std::vector<int64_t> snapCandidates(int64_t delta) const override;

private:
    TimelineGeometry::PointDrag side_ = TimelineGeometry::PointDrag::Alone;
};

} // namespace Component
