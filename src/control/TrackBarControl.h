#pragma once

#include "control/ThumbMouse.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>

namespace Control {

// The player bar's seek bar: a knob on a track over an integer range, with two marked ranges.
// It only reports: a requested value goes to the callback, and the owner sets it with setValue.
class TrackBarControl : public Window::WindowControlRenderTarget {
public:
    TrackBarControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height);
    TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);

    void procLeftButtonDown(int x, int y) override;
    void procPaint() override;
    void procMove() override { updateLayout(); }

    // The range becomes min(m, 0) .. max(m, 0); the value and the ranges are clamped into it.
    void setMax(int m);
    void setValue(int newValue);
    void setFirstRange(int start, int end);
    void setSecondRange(int start, int end);
    // Clamped into the range; the callback hears of it when it differs from the value.
    void requestValue(int requested);
    void updateLayout();

    int minimum = 0;
    int maximum = 0;
    int value = 0;
    int firstStart = 0;
    int firstEnd = 0;
    int secondStart = 0;
    int secondEnd = 0;
    int trackLength = 0;
    float radius = 3.0f;
    float margin = 0.0f;
    float valueRatio = 0.0f;
    float knobPosition = 0.0f;
    int dragStartValue = 0;
    std::function<void(TrackBarControl&, int value)> valueCallback;

    // The knob: hit before the track, dragged to seek.
    class BarMouse : public ThumbMouse {
    public:
        explicit BarMouse(TrackBarControl& owner);

        void procLeftButtonDown(int x, int y) override;
        void procMouseDrag(int dx, int dy) override;

    private:
        TrackBarControl& owner_;
    };
    BarMouse bar{*this};

private:
    float ratio(int position) const;
    float pixel(int position) const { return float(trackLength) * ratio(position) + radius; }
    void drawRangeMark(float x, int h);
};

} // namespace Control
