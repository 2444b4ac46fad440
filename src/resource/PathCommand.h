#pragma once

#include <d2d1.h>

namespace Resource {

// Where a path's own coordinates land: (x, y) becomes (x * scaleX + offsetX, y * scaleY + offsetY),
// computed in double precision. It also follows the pen: arcs start where the last command ended.
struct PathPlacement {
    ID2D1GeometrySink* sink = nullptr;
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;
    D2D1_POINT_2F current{};
    D2D1_POINT_2F figureStart{};

    D2D1_POINT_2F point(float x, float y) const;
    D2D1_SIZE_F size(float width, float height) const;
};

// One drawing command of a vector path in the path's own coordinate box. Immutable once built;
// any thread may feed it to its own sink.
class PathCommand {
public:
    virtual ~PathCommand() = default;
    virtual void addToSink(PathPlacement& placement) const = 0;
};

// Starts a filled figure at the point.
class PathCommandMoveTo : public PathCommand {
public:
    PathCommandMoveTo(float x, float y) : x(x), y(y) {}
    void addToSink(PathPlacement& placement) const override;

private:
    float x;
    float y;
};

class PathCommandLineTo : public PathCommand {
public:
    PathCommandLineTo(float x, float y) : x(x), y(y) {}
    void addToSink(PathPlacement& placement) const override;

private:
    float x;
    float y;
};

// Which of the four arcs through two points an elliptical arc takes.
struct ArcTurn {
    bool largeArc = false;
    bool clockwise = false;
};

// An elliptical arc to the end point; the built-in paths always sweep clockwise. It reaches the
// sink as cubic Bezier curves of at most a quarter turn each: Wine's Direct2D draws AddArc as a
// straight line. The curves stay within 0.03 % of the radius.
class PathCommandArcTo : public PathCommand {
public:
    PathCommandArcTo(float endX, float endY, float radiusX, float radiusY, float rotation, ArcTurn turn)
        : endX(endX), endY(endY), radiusX(radiusX), radiusY(radiusY), rotation(rotation), turn(turn)
    {
    }
    void addToSink(PathPlacement& placement) const override;

private:
    float endX;
    float endY;
    float radiusX;
    float radiusY;
    // Degrees; placement does not change it.
    float rotation;
    ArcTurn turn;
};

// A quadratic Bezier curve to the end point.
class PathCommandBezier2To : public PathCommand {
public:
    PathCommandBezier2To(float endX, float endY, float controlX, float controlY)
        : endX(endX), endY(endY), controlX(controlX), controlY(controlY)
    {
    }
    void addToSink(PathPlacement& placement) const override;

private:
    float endX;
    float endY;
    float controlX;
    float controlY;
};

// Ends the figure closed.
class PathCommandClosePath : public PathCommand {
public:
    void addToSink(PathPlacement& placement) const override;
};

} // namespace Resource
