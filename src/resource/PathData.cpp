/*
 * Stores a built-in path as a list of drawing commands in its own box and replays them into
 * Direct2D geometry fitted to a target rectangle. Both geometry builders open a new path geometry,
 * write the commands through addToSink and close it. The flat form sends the commands first to a
 * recorder built with the tolerance and then replays that recording into the geometry's sink.
 */
#include "resource/PathData.h"

#include "media/Direct2DService.h"
#include "media/SvgStrokeOutline.h"
#include "system/Exception.h"

namespace Resource {

namespace {

// Creates a path geometry, lets write fill its sink, then closes it; any failing step throws with
// place attached.
template <typename Write> Microsoft::WRL::ComPtr<ID2D1PathGeometry> makePathGeometry(const char* place, Write write)
{
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(path.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(
            "System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry", place, hr);
    }
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(sink.GetAddressOf());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("path->Open", place, hr);
    }
    write(sink.Get());
    hr = sink->Close();
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("slink->Close", place, hr);
    }
    return path;
}

} // namespace

Microsoft::WRL::ComPtr<ID2D1PathGeometry> PathData::createPathGeometry(float x, float y, float width,
                                                                       float height) const
{
    return makePathGeometry("Resource::PathData::createPathGeometry",
                            [&](ID2D1GeometrySink* sink) { addToSink(sink, x, y, width, height); });
}

Microsoft::WRL::ComPtr<ID2D1PathGeometry> PathData::createFlatGeometry(float x, float y, float width, float height,
                                                                       float tolerance) const
{
    Media::SvgPathRecorder recorder(tolerance);
    addToSink(&recorder, x, y, width, height);
    return makePathGeometry("Resource::PathData::createFlatGeometry",
                            [&](ID2D1GeometrySink* sink) { recorder.replay(sink); });
}

void PathData::addToSink(ID2D1GeometrySink* sink, float x, float y, float width, float height) const
{
    PathPlacement placement;
    placement.sink = sink;
    // Maps the box onto the target, e.g. a box of width 100 at left 0 drawn at x 10 with width 50
    // gives scale 0.5 and offset 10, so x 100 lands at 60.
    placement.scaleX = double(width) / boxWidth;
    placement.scaleY = double(height) / boxHeight;
    // Offsets subtract the box's scaled left and top edges so that the box corner lands on (x, y).
    placement.offsetX = x - left * placement.scaleX;
    placement.offsetY = y - top * placement.scaleY;
    // Commands run in the order they were added, sharing one placement so each starts at the
    // previous end point.
    for (const std::unique_ptr<PathCommand>& command : commands) {
        command->addToSink(placement);
    }
}

void PathData::moveTo(float x, float y)
{
    commands.push_back(std::make_unique<PathCommandMoveTo>(x, y));
}

void PathData::lineTo(float x, float y)
{
    commands.push_back(std::make_unique<PathCommandLineTo>(x, y));
}

void PathData::arcTo(float radiusX, float radiusY, float rotation, bool largeArc, float endX, float endY)
{
    // Every built-in arc sweeps clockwise.
    commands.push_back(std::make_unique<PathCommandArcTo>(endX, endY, radiusX, radiusY, rotation,
                                                          ArcTurn{.largeArc = largeArc, .clockwise = true}));
}

void PathData::bezier2To(float controlX, float controlY, float endX, float endY)
{
    // The constructor takes the end point before the control point, unlike this method.
    commands.push_back(std::make_unique<PathCommandBezier2To>(endX, endY, controlX, controlY));
}

void PathData::closePath()
{
    commands.push_back(std::make_unique<PathCommandClosePath>());
}

} // namespace Resource
