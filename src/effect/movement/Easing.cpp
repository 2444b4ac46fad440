/*
 * Supplies the cubic Bezier math and point distance that the movements build on. It evaluates a
 * Bezier directly, inverts one in x by a Newton search for easing, and builds a spline segment
 * whose inner control points are weighted by the chord lengths of the neighbouring points.
 */
#include "effect/movement/Easing.h"

#include <algorithm>
#include <cmath>

namespace Effect {

double cubicBezier(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1.0 - t;
    return p0 * u * u * u + 3.0 * p1 * t * u * u + 3.0 * p2 * t * t * u + p3 * t * t * t;
}

double calcBezierEasing(double x0, double x1, double x2, double x3, double x, double tolerance)
{
    const double width = x3 - x0;
    if (width <= 0.0) {
        return 0.5;
    }
    // Normalising puts the curve's ends at 0 and 1, so only the inner controls vary. Controls
    // outside the span are clamped into it.
    const double target = std::clamp((x - x0) / width, 0.0, 1.0);
    const double c1 = std::clamp((x1 - x0) / width, 0.0, 1.0);
    const double c2 = std::clamp((x2 - x0) / width, 0.0, 1.0);
    double t = target;
    for (int step = 0; step < 64; ++step) {
        // f is the normalised Bezier at t minus the target, and slope is its derivative. A zero
        // slope ends the search with the current t.
        const double f = 3.0 * c1 * t * (1.0 - t) * (1.0 - t) + 3.0 * c2 * t * t * (1.0 - t) + t * t * t - target;
        if (std::abs(f) < tolerance) {
            break;
        }
        const double slope = (9.0 * t * t - 12.0 * t + 3.0) * c1 + (6.0 * t - 9.0 * t * t) * c2 + 3.0 * t * t;
        if (slope == 0.0) {
            break;
        }
        t -= f / slope;
    }
    return t;
}

double distance(const Point3& a, const Point3& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

Point3 interpolateSpline(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3)
{
    const double r = distance(p1, p0);
    const double u = distance(p2, p1);
    const double w = distance(p3, p2);
    // Coincident middle points make the segment a single point. Returning here also keeps u + r
    // and w + u above 0 in the divisions below.
    if (u == 0.0) {
        return p1;
    }
    Point3 result;
    for (int i = 0; i < 3; ++i) {
        const double c1 = p1[i] + ((p2[i] - p1[i]) * r + u * (p1[i] - p0[i])) / (2.0 * (u + r));
        const double c2 = p2[i] - (u * (p3[i] - p2[i]) + w * (p2[i] - p1[i])) / (2.0 * (w + u));
        result[i] = cubicBezier(p1[i], c1, c2, p2[i], t);
    }
    return result;
}

} // namespace Effect
