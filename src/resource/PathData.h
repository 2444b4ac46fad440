#pragma once

#include "resource/PathCommand.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <memory>
#include <vector>

namespace Resource {

// A vector path: drawing commands in its own box, placed onto any rectangle as a Direct2D path
// geometry. Built once on one thread; afterwards any thread may place it.
class PathData {
public:
    PathData(float left, float top, float boxWidth, float boxHeight, float innerRatio)
        : left(left), top(top), boxWidth(boxWidth), boxHeight(boxHeight), innerRatio(innerRatio)
    {
    }

    // A new geometry of the path with its box stretched over (x, y, width, height).
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> createPathGeometry(float x, float y, float width, float height) const;
    // The same with its curves as lines within `tolerance` (see Media::SvgPathRecorder::replay).
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> createFlatGeometry(float x, float y, float width, float height,
                                                                 float tolerance) const;
    // Feeds every command to the sink with its box stretched over (x, y, width, height).
    void addToSink(ID2D1GeometrySink* sink, float x, float y, float width, float height) const;

    // The builders: one command each.
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void arcTo(float radiusX, float radiusY, float rotation, bool largeArc, float endX, float endY);
    void bezier2To(float controlX, float controlY, float endX, float endY);
    void closePath();

    float getInnerRatio() const { return innerRatio; }

private:
    float left;
    float top;
    float boxWidth;
    float boxHeight;
    // Radius of the largest circle inside the shape over half the box size; figure outlines use
    // it to stay inside the shape.
    float innerRatio;
    std::vector<std::unique_ptr<PathCommand>> commands;
};

} // namespace Resource
