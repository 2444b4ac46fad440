#pragma once

#include "component/timeline/TimelineRowModel.h"
#include "window/WindowDrawTarget.h"

#include <cstdint>
#include <memory>

namespace Resource {
class StrokeStyleList;
} // namespace Resource

namespace Component {

// Draws the rows of the object area from a row model: each row's background, layer-range bands,
// tempo lines and objects with their names, waveforms, middle points, hover and focus marks,
// the cursor column, and the band over the rows. The caller sets the draw scope.
class TimelineRowPainter {
public:
    TimelineRowPainter(Window::WindowDrawTarget& target, const TimelineRowModel& rows,
                       Resource::StrokeStyleList& strokes)
        : target_(target), rows_(rows), strokes_(strokes)
    {
    }

    // One row, in a draw scope whose origin is the row's top left.
    void drawRow(int layer, int width, int height);
    // The band of a running band selection, in the area's coordinates.
    void drawBand();

private:
    using Brush = Window::WindowDrawTarget::Brush;

    void drawObjects(int layer, int64_t f0, int64_t f1, int width, int height);
    void drawMiddlePointMark(int64_t x, int64_t left, int64_t right, Brush brush);
    // True when the waveform hides the name.
    bool drawWaveform(const std::shared_ptr<Edit::Object>& shown, int64_t f0, int64_t left, int64_t right, int width,
                      int height);
    void drawRowCursor(int64_t f0, int64_t f1, int height);

    Window::WindowDrawTarget& target_;
    const TimelineRowModel& rows_;
    Resource::StrokeStyleList& strokes_;
};

} // namespace Component
