/*
 * Turns each drawing command into calls on a Direct2D geometry sink, passing points through
 * PathPlacement's scale and offset. The placement also carries the pen: each command leaves its
 * end point in current, arcs start from it, and closing a figure resets it to the figure's start.
 * Arcs are converted to cubic Bezier curves rather than handed to the sink as arcs.
 */
#include "resource/PathCommand.h"

#include <algorithm>
#include <cmath>

namespace Resource {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Vector {
    double x;
    double y;
};

// The signed angle from u to v in radians, in -pi ... pi, e.g. from (1, 0) to (0, 1) gives pi / 2.
double angleBetween(Vector u, Vector v)
{
    return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

// An elliptical arc in endpoint form (as SVG and Direct2D give it) turned into its centre form,
// then into cubic Bezier curves of at most 90 degrees each. Radii too small to reach the end are
// scaled up, as Direct2D does.
void addArcAsBeziers(ID2D1GeometrySink* sink, D2D1_POINT_2F from, D2D1_POINT_2F to, double rx, double ry,
                     double rotationDegrees, ArcTurn turn)
{
    const bool largeArc = turn.largeArc;
    const bool clockwise = turn.clockwise;
    // An arc whose ends coincide draws nothing.
    if (from.x == to.x && from.y == to.y) {
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero radius degenerates into a straight line to the end.
    if (rx == 0 || ry == 0) {
        sink->AddLine(to);
        return;
    }
    const double phi = rotationDegrees * pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, rotated into the ellipse's own axes as (x1, y1).
    const double dx = (double(from.x) - to.x) / 2;
    const double dy = (double(from.y) - to.y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the radii cannot span the chord, e.g. from (0, 0) to (10, 0) with radii 2: x1 = 5,
    // lambda = 25 / 4, and the radii grow by 2.5 to exactly 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Clamped at zero because scaled radii can leave a tiny negative from rounding; a zero
    // coefficient puts the centre on the chord's midpoint.
    double coefficient = std::sqrt(std::max(0.0, numerator / denominator));
    // The sign picks which of the two possible centres gives the requested large or small,
    // clockwise or counter-clockwise arc.
    if (largeArc == clockwise) {
        coefficient = -coefficient;
    }
    const double cxPrime = coefficient * rx * y1 / ry;
    const double cyPrime = -coefficient * ry * x1 / rx;
    const double cx = cosPhi * cxPrime - sinPhi * cyPrime + (double(from.x) + to.x) / 2;
    const double cy = sinPhi * cxPrime + cosPhi * cyPrime + (double(from.y) + to.y) / 2;

    const double start = angleBetween({1, 0}, {(x1 - cxPrime) / rx, (y1 - cyPrime) / ry});
    double sweep =
        angleBetween({(x1 - cxPrime) / rx, (y1 - cyPrime) / ry}, {(-x1 - cxPrime) / rx, (-y1 - cyPrime) / ry});
    // With y pointing down, growing angles turn clockwise on the screen.
    if (clockwise && sweep < 0) {
        sweep += 2 * pi;
    } else if (!clockwise && sweep > 0) {
        sweep -= 2 * pi;
    }

    // One curve per started quarter turn; the epsilon keeps an exact 90 degrees at one curve, e.g.
    // a sweep of pi gives 2.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // The tangents below are derivatives by angle, so this factor sets the control points, e.g.
    // about 0.5523 for a quarter-turn step.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    auto pointAt = [&](double t) {
        const double ex = rx * std::cos(t);
        const double ey = ry * std::sin(t);
        return Vector{cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy};
    };
    auto tangentAt = [&](double t) {
        const double ex = -rx * std::sin(t);
        const double ey = ry * std::cos(t);
        return Vector{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };
    for (int i = 0; i < segments; ++i) {
        const double a = start + step * i;
        const double b = a + step;
        const Vector p0 = pointAt(a);
        const Vector d0 = tangentAt(a);
        const Vector p3 = pointAt(b);
        const Vector d3 = tangentAt(b);
        D2D1_BEZIER_SEGMENT segment;
        segment.point1 = D2D1::Point2F(float(p0.x + handle * d0.x), float(p0.y + handle * d0.y));
        segment.point2 = D2D1::Point2F(float(p3.x - handle * d3.x), float(p3.y - handle * d3.y));
        // The last curve ends exactly where the arc does, so that the next command joins it.
        segment.point3 = i + 1 == segments ? to : D2D1::Point2F(float(p3.x), float(p3.y));
        sink->AddBezier(&segment);
    }
}

} // namespace

// Computed in double, then narrowed to float.
D2D1_POINT_2F PathPlacement::point(float x, float y) const
{
    return D2D1::Point2F(float(x * scaleX + offsetX), float(y * scaleY + offsetY));
}

D2D1_SIZE_F PathPlacement::size(float width, float height) const
{
    return D2D1::SizeF(float(width * scaleX), float(height * scaleY));
}

void PathCommandMoveTo::addToSink(PathPlacement& placement) const
{
    // Storing figureStart lets ClosePath put the pen back where the figure began.
    placement.current = placement.figureStart = placement.point(x, y);
    placement.sink->BeginFigure(placement.current, D2D1_FIGURE_BEGIN_FILLED);
}

void PathCommandLineTo::addToSink(PathPlacement& placement) const
{
    placement.current = placement.point(x, y);
    placement.sink->AddLine(placement.current);
}

void PathCommandArcTo::addToSink(PathPlacement& placement) const
{
    const D2D1_POINT_2F end = placement.point(endX, endY);
    // Radii go through the same scale as points; the rotation is used as given.
    const D2D1_SIZE_F radii = placement.size(radiusX, radiusY);
    addArcAsBeziers(placement.sink, placement.current, end, radii.width, radii.height, rotation, turn);
    placement.current = end;
}

void PathCommandBezier2To::addToSink(PathPlacement& placement) const
{
    const D2D1_QUADRATIC_BEZIER_SEGMENT bezier{placement.point(controlX, controlY), placement.point(endX, endY)};
    placement.sink->AddQuadraticBezier(bezier);
    // The pen moves to the curve's end point, not its control point.
    placement.current = bezier.point2;
}

void PathCommandClosePath::addToSink(PathPlacement& placement) const
{
    // Direct2D closes the figure back to its start, so the pen is placed there too.
    placement.sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    placement.current = placement.figureStart;
}

} // namespace Resource
