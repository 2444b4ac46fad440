#pragma once

#include "component/timeline/TimelineGesture.h"

#include <cstdint>

namespace Component {

// A left drag from empty space: the cursor follows the pointer.
class TimelineCursorGesture : public TimelineGesture {
public:
    TimelineCursorGesture(EditComponent& timeline, Window::WindowControl& area, int x);

    void drag(int x, int y) override;
};

// A right drag: the content follows the pointer, by frames and whole layers.
class TimelinePanGesture : public TimelineGesture {
public:
    TimelinePanGesture(EditComponent& timeline, Window::WindowControl& area);

    void drag(int dx, int dy) override;

private:
    const int pressFirstLayer_;
    const int64_t pressFirstFrame_;
};

} // namespace Component
