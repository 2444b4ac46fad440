#pragma once

#include "component/timeline/TimelineGesture.h"

namespace Component {

// Ctrl + a drag from empty space: every object the band touches joins the selection, which
// lasts until Ctrl is released.
class TimelineBandGesture : public TimelineGesture {
public:
    TimelineBandGesture(EditComponent& timeline, Window::WindowControl& area, int x, int y);

    void drag(int x, int y) override;
    Outcome end() override;
    Window::Rect band() const override { return band_; }

private:
    void selectInBand();

    const int pressX_;
    const int pressY_;
    // The normalised rectangle; empty once Ctrl is released.
    Window::Rect band_;
};

} // namespace Component
