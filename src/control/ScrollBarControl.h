#pragma once

#include "control/IconButtonControl.h"
#include "control/ThumbMouse.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>

namespace Control {

// A drawn scroll bar over an inclusive integer range: a track whose thumb shows the visible window,
// an arrow at each end that steps while held, paging on the track and wheel steps. It never moves
// by itself: every action hands a new start to the scroll callback, and the owner answers with
// setPosition.
class ScrollBarControl : public Window::WindowControlRenderTarget {
public:
    // Vertical, at layout x, y and width with the container's full height.
    ScrollBarControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width);
    ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~ScrollBarControl();

    void procLeftButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    void procMove() override;

    // Clamps the window into the range and places the thumb; no callback.
    void setPosition(int start, int end);
    // Clamps the position so that the window stays in the range and calls the scroll callback
    // when the start changes.
    void scrollTo(int position);
    // Centres the window on a fraction of the range, when the window is smaller than the range.
    void setCenterRatio(float ratio);
    void updateThumb();

    int minimum = 0;
    int maximum = 0;
    int start = 0;
    int end = 0;
    int step = 1;
    bool vertical = true;
    int arrowSize = 0;
    int trackLength = 0;
    float startRatio = 0.0f;
    float endRatio = 1.0f;
    float thumbStart = 0.0f;
    float thumbEnd = 0.0f;
    int dragStart = 0;
    std::function<void(ScrollBarControl&, int newStart)> scrollCallback = [](ScrollBarControl&, int) {};

    // The thumb: hit before the track, dragged to scroll.
    class BarMouse : public ThumbMouse {
    public:
        explicit BarMouse(ScrollBarControl& owner);

        void procLeftButtonDown(int x, int y) override;
        void procMouseDrag(int dx, int dy) override;

    private:
        ScrollBarControl& owner_;
    };

    Window::WindowControlContainer children{*this};
    RepeatClickButtonControl firstArrow{children};
    RepeatClickButtonControl secondArrow{children};
    BarMouse bar{*this};

private:
    void initialize();
};

} // namespace Control
