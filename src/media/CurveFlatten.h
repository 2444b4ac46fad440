#pragma once

#include <algorithm>
#include <cmath>

namespace Media {

// Point math of the outlines our own layer draws, for any point type with float x and y.
template <class Point> Point curvePointBetween(Point a, Point b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

template <class Point> float curveDistanceToLine(Point p, Point a, Point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::hypot(dx, dy);
    return length > 0 ? std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length : std::hypot(p.x - a.x, p.y - a.y);
}

// Halves a cubic Bézier until its control points lie within `tolerance` of its chord, or
// `depthLeft` halvings are spent, or `more()` says no more points are wanted; `add` takes the
// end point of each piece, in order.
template <class Point, class Add, class More>
void flattenCubic(Point p0, Point p1, Point p2, Point p3, float tolerance, int depthLeft, Add& add, More& more)
{
    if (depthLeft <= 0 || !more() ||
        std::max(curveDistanceToLine(p1, p0, p3), curveDistanceToLine(p2, p0, p3)) <= tolerance) {
        add(p3);
        return;
    }
    const Point a = curvePointBetween(p0, p1, 0.5f), b = curvePointBetween(p1, p2, 0.5f);
    const Point c = curvePointBetween(p2, p3, 0.5f);
    const Point ab = curvePointBetween(a, b, 0.5f), bc = curvePointBetween(b, c, 0.5f);
    const Point middle = curvePointBetween(ab, bc, 0.5f);
    flattenCubic(p0, a, ab, middle, tolerance, depthLeft - 1, add, more);
    flattenCubic(middle, bc, c, p3, tolerance, depthLeft - 1, add, more);
}

} // namespace Media
