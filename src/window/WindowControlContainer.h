#pragma once

#include "window/Rect.h"

#include <cstdint>
#include <vector>

namespace Window {

class WindowClient;
class WindowControl;

// The controls placed in one rectangle (a panel's client area, or a control hosting sub-controls)
// and their layout pass. Held as a member by its owner. UI thread only.
class WindowControlContainer {
public:
    // A panel's container: depth 200, clipped to and placed in the panel's rectangle.
    explicit WindowControlContainer(WindowClient& panel);
    // A control's container for its sub-controls: the control's depth + 1.
    explicit WindowControlContainer(WindowControl& owner);
    WindowControlContainer(const WindowControlContainer&) = delete;
    WindowControlContainer& operator=(const WindowControlContainer&) = delete;

    // The owner's rectangle moved by the scroll offset, then every control placed in
    // registration order (so sub-controls follow their parent).
    void updateLayout();
    // A panel's paint when its controls are all it shows: nothing while the panel is hidden or
    // empty, else every control in registration order inside one draw scope.
    void paintPanel();

    WindowClient* client;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t depth;
    const Rect* clipRect;
    const Rect* sourceRect;
    Rect area;
    std::vector<WindowControl*> controls;
};

} // namespace Window
