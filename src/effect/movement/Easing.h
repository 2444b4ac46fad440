#pragma once

#include <array>

namespace Effect {

using Point3 = std::array<double, 3>;

// The cubic Bezier of four control values at t.
double cubicBezier(double p0, double p1, double p2, double p3, double t);

// The parameter t in [0, 1] at which the cubic Bezier with the control values x0..x3 reaches x
// (Newton's method, at most 64 steps; 0.5 when x3 <= x0).
double calcBezierEasing(double x0, double x1, double x2, double x3, double x, double tolerance);

// The point at t on the segment from p1 to p2 of a spline through four points.
Point3 interpolateSpline(double t, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3);

double distance(const Point3& a, const Point3& b);

} // namespace Effect
