#pragma once

#include "edit/Scene.h"
#include "window/WindowControlRenderTarget.h"

#include <array>
#include <cstdint>
#include <functional>

namespace Control {

// The timeline's zoom gauge: one segment per step of the zoom table, lit up to the current zoom;
// a press or drag picks the level under the pointer and the wheel steps one level. It only
// reports: a new zoom goes to the callback.
class ZoomGaugeControl : public Window::WindowControlRenderTarget {
public:
    // The timeline's zoom levels: a frame's width in pixels times 10000.
    static constexpr std::array<int, 27> zoomLevels = {20,   30,    40,    50,    75,    100,   150,   200,   300,
                                                       400,  500,   750,   1000,  1500,  2000,  3000,  4000,  5000,
                                                       7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};
    // The zoom a number of table places away from a value (the timeline's step, clamped).
    using StepZoom = std::function<Edit::FrameZoom(int value, int steps)>;

    ZoomGaugeControl(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width, int32_t height,
                     Edit::FrameZoom& zoom, StepZoom stepZoom);
    ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                     Edit::FrameZoom& zoom, StepZoom stepZoom);

    void procMouseMove(int x, int y) override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override { procPaint(); }
    void procMouseLeave() override { procPaint(); }
    void procCaptureLost() override { procPaint(); }
    void procMouseWheel(int x, int y, int delta) override;
    void procHover() override;
    void procPaint() override;
    void procMove() override;

    // The level under a point: the segment index plus one, clamped into the table.
    void selectAt(int x);
    // The callback hears of a zoom that differs from the current one.
    void applyZoom(Edit::FrameZoom newZoom);

    Edit::FrameZoom* zoom;
    int segmentCount = static_cast<int>(zoomLevels.size()) - 1;
    int segmentWidth = 1;
    int leftOffset = 0;
    // Set by the owner.
    int litCount = 0;
    std::function<void(ZoomGaugeControl&, Edit::FrameZoom&)> zoomCallback;

private:
    StepZoom stepZoom_;
};

} // namespace Control
