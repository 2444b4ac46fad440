/*
 * Builds the eight built-in shapes as PathData objects, each drawn in its own box, and stores them
 * in the order of the PathList::Shape enum. The regular polygons and the star sit on the unit
 * circle centred on the origin in the box (-1, -1, 2, 2), y pointing down, with corners placed by
 * sine and cosine of degree angles. The circle, square and diamond fill the unit box, and the
 * heart uses a box just inside it. Each shape passes its own inner ratio to PathData.
 */
#include "resource/PathList.h"

#include <cmath>

namespace Resource {

namespace {

constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

float sinDegrees(double degrees)
{
    return float(std::sin(degrees * radiansPerDegree));
}

float cosDegrees(double degrees)
{
    return float(std::cos(degrees * radiansPerDegree));
}

// A regular polygon inscribed in the unit circle with its first corner straight up.
PathData polygon(int corners, float innerRatio)
{
    // The box (-1, -1, 2, 2) is exactly the square around the unit circle, so placing the path
    // stretches the circle over the target rectangle.
    PathData path(-1, -1, 2, 2, innerRatio);
    path.moveTo(0, -1);
    for (int i = 1; i < corners; ++i) {
        const double a = 360.0 * i / corners;
        // Corner i lies 360 i / corners degrees clockwise from straight up, clockwise because y
        // grows downward. For a triangle, i = 1 gives 120 degrees, so the corner is (0.866, 0.5).
        path.lineTo(sinDegrees(a), -cosDegrees(a));
    }
    path.closePath();
    return path;
}

PathData circle()
{
    PathData path(0, 0, 1, 1, 1.0f);
    // Two half-circle arcs of radius 0.5 around (0.5, 0.5) go from the right edge to the left edge
    // and back, so the circle exactly fills the unit box.
    path.moveTo(1, 0.5f);
    path.arcTo(0.5f, 0.5f, 0, true, 0, 0.5f);
    path.arcTo(0.5f, 0.5f, 0, true, 1, 0.5f);
    path.closePath();
    return path;
}

PathData square()
{
    PathData path(0, 0, 1, 1, 1.0f);
    path.moveTo(0, 0);
    path.lineTo(1, 0);
    path.lineTo(1, 1);
    path.lineTo(0, 1);
    path.closePath();
    return path;
}

// Inner corners at a + 36 degrees on a circle of radius cos 72 / cos 36.
PathData star()
{
    PathData path(-1, -1, 2, 2, sinDegrees(18));
    // k is negative. With a + 216 = a + 36 + 180, multiplying by k turns the point half a turn
    // back to a + 36 at radius cos 72 / cos 36, about 0.382. For a = 0 the inner corner is about
    // (0.225, -0.309).
    const double k = -(std::cos(72 * radiansPerDegree) / std::cos(36 * radiansPerDegree));
    for (int a = 0; a < 360; a += 72) {
        // The first outer corner opens the figure and every later one is a line. Each outer corner
        // is followed by its inner corner, which gives ten corners in all.
        if (a == 0) {
            path.moveTo(0, -1);
        } else {
            path.lineTo(sinDegrees(a), -cosDegrees(a));
        }
        path.lineTo(float(std::sin((a + 216) * radiansPerDegree) * k),
                    float(-std::cos((a + 216) * radiansPerDegree) * k));
    }
    path.closePath();
    return path;
}

PathData heart()
{
    // The heart's box runs from 0.09 to 0.91 on both axes, so only that part of the unit square is
    // stretched over the target rectangle.
    PathData path(0.09f, 0.09f, 0.82f, 0.82f, 0.6666f);
    path.moveTo(0.1f, 0.35f);
    path.arcTo(0.2f, 0.2f, 0, false, 0.5f, 0.3f);
    path.arcTo(0.2f, 0.2f, 0, false, 0.9f, 0.35f);
    // Two quadratic curves run from the right lobe down to the point at (0.5, 0.9) and back up to
    // the starting point.
    path.bezier2To(0.9f, 0.5f, 0.5f, 0.9f);
    path.bezier2To(0.1f, 0.5f, 0.1f, 0.35f);
    path.closePath();
    return path;
}

PathData diamond()
{
    PathData path(0, 0, 1, 1, 1.0f);
    path.moveTo(0.5f, 0);
    path.lineTo(1, 0.5f);
    path.lineTo(0.5f, 1);
    path.lineTo(0, 0.5f);
    path.closePath();
    return path;
}

} // namespace

// The order must match PathList::Shape, because operator[] indexes this array by that enum. The
// inner radius of a regular n-gon is cos(180 / n) of its corner radius, which equals sin(90 - 180
// / n): for the triangle, sin 30 = 0.5.
PathList::PathList()
    : paths{circle(),
            square(),
            polygon(3, sinDegrees(30)),
            polygon(5, sinDegrees(54)),
            polygon(6, sinDegrees(60)),
            star(),
            heart(),
            diamond()}
{
}

} // namespace Resource
