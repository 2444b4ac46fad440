#pragma once

#include "event/EventInstance.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <string>

namespace Component {

class EditComponent;

// The ruler above the timeline's rows: time labels, ticks, the frame-range selection and the
// cursor. Presses, right presses and the wheel go on to the object area below; a range changed
// anywhere (cursor moves, commands, menus) repaints it. UI thread only.
class TimeGaugeControl : public Event::EventInstance, public Window::WindowControlRenderTarget {
public:
    TimeGaugeControl(Window::WindowControl& parent, EditComponent& owner);

    void procLeftButtonDown(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procContextMenu(int x, int y) override;
    void procPaint() override;

    // The frames between ticks at a zoom (labels every ten ticks), at least one.
    static int64_t tickStep(int zoom, float dpiScale);
    // "hh:mm:ss.cc" of a frame at rate / scale frames per second.
    static std::wstring labelText(int64_t frame, int rate, int scale);

private:
    EditComponent& owner_;
};

} // namespace Component
