#pragma once

#include "component/timeline/TimelineRowModel.h"

#include <cstdint>

namespace Window {
class WindowControl;
} // namespace Window

namespace Component {

class EditComponent;

// One press-to-release gesture on the timeline's object area, made by the area at the press and
// dropped at its end. The area routes the drag steps, arrow keys and the end here.
class TimelineGesture {
public:
    // What the end of a gesture leaves for the area to do.
    struct Outcome {
        // The gesture is over (an object gesture); a band or view gesture lasts until the
        // capture goes, even when Ctrl is released first.
        bool over = false;
        // Objects changed: announced once for the whole gesture.
        bool changed = false;
        // Something drawn only by the gesture went away.
        bool repaint = false;
    };

    TimelineGesture(EditComponent& timeline, Window::WindowControl& area) : timeline_(timeline), area_(area) {}
    virtual ~TimelineGesture() = default;
    TimelineGesture(const TimelineGesture&) = delete;
    TimelineGesture& operator=(const TimelineGesture&) = delete;

    // A pointer step in the area's coordinates.
    virtual void drag(int x, int y) = 0;
    // An arrow key during the gesture: false when the gesture takes no keys.
    virtual bool stepFrames(int64_t) { return false; }
    // Ctrl released or the press ended (capture lost, cancelled).
    virtual Outcome end() { return {}; }

    // What the rows show of the gesture.
    virtual TimelineGrip grip() const { return TimelineGrip::None; }
    virtual Window::Rect band() const { return {}; }
    // The start of the one object a start trim began with.
    virtual std::optional<int64_t> trimmedStartOrigin() const { return std::nullopt; }

protected:
    EditComponent& timeline_;
    Window::WindowControl& area_;
};

} // namespace Component
