#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Edit {
class Object;
class Scene;
struct ObjectListRange;
} // namespace Edit

namespace Component {

// The timeline object area's geometry apart from the window: hit tests, snapping, collision
// search, drag clamps and the painting helpers. Everything reads the scene; nothing changes it.
// UI thread.
namespace TimelineGeometry {

// What the area shows: the zoom (pixels per frame times 10000), the first visible frame and
// layer, the row height and the visible frame count.
struct Mapping {
    int64_t zoom = 10000;
    int64_t firstFrame = 0;
    int firstLayer = 0;
    int layerHeight = 1;
    int64_t visibleFrames = 0;

    int64_t px(int64_t frame) const { return (zoom * (frame - firstFrame) + 5000) / 10000; }
    int64_t frameAt(int64_t x) const { return x * 10000 / zoom + firstFrame; }
    int layerAt(int64_t y) const;
};

// The reach of a hit, in pixels.
inline constexpr int hitReach = 8;

// Parts of an object under the pointer.
enum class Part { Body = 0, LeftEdge = 1, RightEdge = 2, MiddlePoint = 3 };
struct Hit {
    Part part = Part::Body;
    // 1..n for a middle point, -1 otherwise.
    int index = -1;
};

// P(k): the start for k <= 0, the k-th middle point, end + 1 past the last.
int64_t pointFrame(const Edit::Object& object, int k);
std::shared_ptr<Edit::Object> hitTestObject(const Mapping& map, const Edit::Scene& scene, int64_t x, int64_t y);
int findMiddlePoint(const Mapping& map, const Edit::Object& object, int64_t x);
Hit hitTestPart(const Mapping& map, const Edit::Object& object, bool lockedLayer, int64_t x);

// Snapping: tolerance 8 pixels plus one frame.
int64_t snapTolerance(int64_t zoom);
struct SnapTargets {
    bool tempoGrid = false;
    int64_t cursorFrame = -1;
};
// The nearest beat (or bar, when beats are too dense) line to a frame, -1 when there is none.
int64_t findTempoGridFrame(const Mapping& map, const Edit::Scene& scene, int64_t frame);
// Searches targets strictly nearer than best; on a find best and target change, true.
bool findSnapFrame(const Mapping& map, const Edit::Scene& scene, const SnapTargets& targets, int64_t candidate,
                   int64_t& best, int64_t& target);
// The adjustment of the first candidate's target, replaced by a later candidate's only when
// strictly nearer; 0 when none lies within the tolerance.
int64_t snapAdjustment(const Mapping& map, const Edit::Scene& scene, const SnapTargets& targets,
                       const std::vector<int64_t>& candidates);

// Shift axis lock: keeps only the larger move in pixels. offsets: the frame and layer offsets
// from the press; returns which stays: true for the layer move.
bool keepsLayerMove(int64_t frameOffset, int64_t layerOffset, int64_t zoom, int layerHeight);

// Collision search for a block of selected objects. Offsets are from the press positions.
struct Footprint {
    struct Span {
        int layer;
        int64_t start;
        int64_t end;
    };
    std::vector<Span> spans;
    int64_t firstStart = 0;
    int64_t lastEnd = 0;
};
Footprint makeFootprint(const Edit::ObjectListRange& range);
bool testFootprint(const Edit::Scene& scene, const Footprint& footprint, int layerOffset, int64_t base, int64_t& v);
// The frame offset change that puts the block at the nearest free place for the wanted offsets
// (ties go right), or nothing.
struct Placement {
    bool found = false;
    int64_t change = 0;
};
Placement findFreePlace(const Edit::Scene& scene, const Footprint& footprint, int layerOffset, int64_t wanted,
                        int64_t firstVisible, int64_t visibleFrames);

// Drag clamps (deltas in frames).
int64_t clampStartDelta(const Edit::Scene& scene, const Edit::Object& object, int64_t delta);
int64_t clampEndDelta(const Edit::Scene& scene, const Edit::Object& object, int64_t delta);
// What moves with a dragged middle point: nothing, the part on its left (the start and the points
// before) or the part on its right (the points after and the end).
enum class PointDrag { Alone, WithLeft, WithRight };
int64_t clampPointDelta(const Edit::Scene& scene, const Edit::Object& object, int k, PointDrag drag, int64_t delta);

// Painting: objects narrower than a pixel become one pixel wide; false skips the object.
bool placeRun(int64_t& limit, int64_t& left, int64_t& right);
// A waveform column between positions p0 and p1 (both inside) of n points, each a low (minimum)
// byte then a high (maximum) byte, 128 for silence.
struct WaveColumn {
    double hi;
    double lo;
};
WaveColumn waveformColumn(const uint8_t* points, int64_t n, double p0, double p1, bool absolute);
struct TempoLine {
    int64_t x;
    bool bar;
};
std::vector<TempoLine> tempoGridLines(const Mapping& map, const Edit::Scene& scene, int64_t f0, int64_t f1);

} // namespace TimelineGeometry

} // namespace Component
