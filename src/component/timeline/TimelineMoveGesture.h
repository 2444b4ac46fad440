#pragma once

#include "component/timeline/TimelineObjectGesture.h"

namespace Component {

// Moves the selection by frames and layers to the nearest free place, scrolling the view when
// the pointer leaves the area; Shift keeps the move to one axis.
class TimelineMoveGesture : public TimelineObjectGesture {
public:
    using TimelineObjectGesture::TimelineObjectGesture;

protected:
    void dragTo(int x, int y) override;
    void applyFrames(int64_t& delta) override;
    std::vector<int64_t> snapCandidates(int64_t delta) const override;

private:
    void scrollToward(int x, int y);
    void moveSelection(int64_t& layerDelta, int64_t& frameDelta);
};

} // namespace Component
