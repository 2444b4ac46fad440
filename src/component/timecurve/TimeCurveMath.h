#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// The arithmetic of the curve editor of the time-curve window, apart from its window: the
// control points a time-control vector stands for, the curve they draw, and how a dragged or
// added point is kept in order.
namespace Component::TimeCurve {

// A control point: x the time fraction over the object, y the progress, (hx, hy) the handle
// used on both sides (outgoing end at x + hx, incoming end at x - hx).
struct ControlAnchor {
    double x = 0.0;
    double y = 0.0;
    double hx = 0.0;
    double hy = 0.0;

    bool operator==(const ControlAnchor&) const = default;
};
using AnchorList = std::vector<ControlAnchor>;

// What a press or a drag holds: nothing, an end point, a middle point, the incoming or the
// outgoing handle end.
enum class Part { None = 0, EndPoint = 1, MiddlePoint = 2, HandleIn = 3, HandleOut = 4 };

// The points a time-control vector stands for: 4 values give the handles of the points (0, 0)
// and (1, 1), 4n values (n of 2 or more) n points, any other size the straight default.
AnchorList anchorsFromValues(const std::vector<double>& values);
// The vector stored for the points: empty for the straight two-point curve with diagonal
// handles, the four handle values for any other two-point curve from (0, 0) to (1, 1).
std::vector<double> valuesFromAnchors(const AnchorList& anchors);

// The progress the curve gives at the time fraction ratio (at least two points).
double curveValue(const AnchorList& anchors, double ratio);

// The box a curve is drawn in: width and height in pixels, 10 pixels in from the control's
// corner; curve position (x, y) lies at (width * x + 10, (1 - y) * height + 10).
struct Box {
    int width = 0;
    int height = 0;
};

// The point or handle within 12 pixels of (px, py) in control coordinates; a later candidate
// wins only when nearer by a whole pixel.
struct Hit {
    Part part = Part::None;
    int index = -1;
};
Hit hitTest(const AnchorList& anchors, const Box& box, double px, double py);

// Moves the anchor at index, as origin was at the press, by the mouse offset (dx, dy) in pixels.
// snap adjusts a dragged point before it is kept in order (not called for handles). Shift keeps
// a point on the dominant axis of the offset and makes a handle horizontal or vertical.
void dragAnchor(AnchorList& anchors, std::size_t index, Part part, const ControlAnchor& origin, double dx, double dy,
                const Box& box, bool shift, const std::function<void(ControlAnchor&)>& snap);

// The anchor at index kept in order: end points at x 0 and 1, a middle point 1e-7 inside its
// neighbours, y in [0, 1], handles inside the unit square on at least one side.
void keepInOrder(AnchorList& anchors, std::size_t index);

// A new point at (x, y), moved by steps of 1e-7 off a point of the same x, sorted into place.
void addAnchor(AnchorList& anchors, double x, double y);
// Removes a middle point; end points stay.
bool deleteAnchor(AnchorList& anchors, std::size_t index);

} // namespace Component::TimeCurve
