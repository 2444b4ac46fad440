/*
 * Converts between pixels and scene frames and layers through a Mapping, then answers the
 * timeline's geometric questions from each layer's object list. These are what lies under the
 * pointer, where a dragged frame snaps, where a moved block of selected objects fits, how far
 * edges and middle points may move, and how runs, waveforms and tempo lines are laid out. Lists
 * are entered through their bound lookups and left at the first object past the searched frames,
 * which depends on each layer's frame order.
 */
#include "component/timeline/TimelineGeometry.h"

#include "edit/Object.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Component::TimelineGeometry {

namespace {

int64_t absolute(int64_t value)
{
    return value < 0 ? -value : value;
}

// A double frame position as an integer frame, truncated and kept inside int64.
int64_t truncateFrame(double value)
{
    if (!(value > -9.0e15)) {
        return static_cast<int64_t>(-9.0e15);
    }
    return static_cast<int64_t>(std::min(value, 9.0e15));
}

// The grid's beat length D / E frames and its offset O, from the scene's rate and tempo.
struct Tempo {
    double d;
    double e;
    double o;
    int beatsPerBar;
};

Tempo sceneTempo(const Edit::Scene& scene)
{
    const Edit::SceneEditState& state = scene.editState;
    const double rate = scene.videoRate;
    const double scale = scene.videoScale;
    // A beat is rate * 60 / (scale * bpm) frames. Rate 30, scale 1 and 120 bpm give 1800 / 120 =
    // 15 frames, and an offset time of 2 gives O = 60 frames.
    return {rate * 60.0, scale * state.tempoBeatPerMinute, rate * state.tempoOffsetTime / scale, state.tempoBeatTime};
}

int64_t lineFrame(const Tempo& tempo, double i)
{
    return truncateFrame(i * tempo.d / tempo.e + tempo.o);
}

// Lines at least 6 pixels apart at the current zoom.
bool dense(const Mapping& map, const Tempo& tempo)
{
    if (!(tempo.d > 0.0) || !(tempo.e > 0.0)) {
        return true;
    }
    // At zoom 10000 (one pixel per frame), 15-frame beats are 15 pixels apart, which is not dense.
    return map.px(lineFrame(tempo, 1.0)) - map.px(lineFrame(tempo, 0.0)) < 6;
}

// The previous and next object on the object's layer.
const Edit::Object* neighbour(const Edit::Scene& scene, const Edit::Object& object, bool next)
{
    const auto& objects = scene.getLayer(object.layer).objects;
    const auto found = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == &object; });
    if (found == objects.end()) {
        return nullptr;
    }
    if (next) {
        return found + 1 == objects.end() ? nullptr : (found + 1)->get();
    }
    return found == objects.begin() ? nullptr : (found - 1)->get();
}

} // namespace

int Mapping::layerAt(int64_t y) const
{
    // Division truncates toward zero, so y from -layerHeight + 1 to -1 still gives firstLayer;
    // hitTestObject rejects negative y itself.
    return static_cast<int>(std::clamp<int64_t>(y / layerHeight + firstLayer, INT_MIN, INT_MAX));
}

// For start 100, points {20, 50} and end 199: P(0) = 100, P(1) = 120, P(2) = 150 and P(3) = 200.
int64_t pointFrame(const Edit::Object& object, int k)
{
    if (k <= 0) {
        return object.start;
    }
    if (k > static_cast<int>(object.points.size())) {
        return int64_t(object.end) + 1;
    }
    return int64_t(object.start) + object.points[static_cast<size_t>(k - 1)];
}

std::shared_ptr<Edit::Object> hitTestObject(const Mapping& map, const Edit::Scene& scene, int64_t x, int64_t y)
{
    const int layer = map.layerAt(y);
    if (y < 0 || layer < 0 || layer >= scene.getLayerCount()) {
        return nullptr;
    }
    const auto clampInt = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); };
    return scene.getLayer(layer).getNearestObject(clampInt(map.frameAt(x - hitReach)),
                                                  clampInt(map.frameAt(x + hitReach)));
}

int findMiddlePoint(const Mapping& map, const Edit::Object& object, int64_t x)
{
    const int n = static_cast<int>(object.points.size());
    if (n == 0) {
        return -1;
    }
    const int64_t f = map.frameAt(x);
    const int i = object.getSectionIndex(static_cast<int>(std::clamp<int64_t>(f, INT_MIN, INT_MAX)));
    int k = 1;
    if (i != 0) {
        // Point i + 1 replaces point i only when it exists and is strictly nearer. For the object
        // above with i = 1 and f = 140, point 2 is chosen because |140 - 150| < |140 - 120|.
        k = i < n && absolute(f - pointFrame(object, i + 1)) < absolute(f - pointFrame(object, i)) ? i + 1 : i;
    }
    const int64_t p = pointFrame(object, k);
    // The point counts only when its frame lies within hitReach pixels of x.
    return map.frameAt(x - hitReach) <= p && p <= map.frameAt(x + hitReach) ? k : -1;
}

Hit hitTestPart(const Mapping& map, const Edit::Object& object, bool lockedLayer, int64_t x)
{
    if (lockedLayer) {
        return {};
    }
    const int k = findMiddlePoint(map, object, x);
    // g and h are the pixel distances to the left edge and to the right edge at end + 1.
    const int64_t g = x - map.px(object.start);
    const int64_t h = map.px(int64_t(object.end) + 1) - x;
    if (g <= hitReach || h <= hitReach) {
        if (k == -1) {
            return {g < h ? Part::LeftEdge : Part::RightEdge, -1};
        }
        const int64_t d = absolute(map.px(pointFrame(object, k)) - x);
        // Near an edge, the nearer edge wins unless a middle point is strictly closer: g = 3 with
        // a point 5 pixels away gives LeftEdge.
        if (g < h ? g < d : h < d) {
            return {g < h ? Part::LeftEdge : Part::RightEdge, -1};
        }
        return {Part::MiddlePoint, k};
    }
    return k != -1 ? Hit{Part::MiddlePoint, k} : Hit{};
}

int64_t snapTolerance(int64_t zoom)
{
    // 80000 / zoom is 8 pixels in frames: zoom 10000 gives 9 frames and zoom 20000 gives 5.
    return 80000 / zoom + 1;
}

int64_t findTempoGridFrame(const Mapping& map, const Edit::Scene& scene, int64_t frame)
{
    Tempo tempo = sceneTempo(scene);
    if (dense(map, tempo)) {
        tempo.d *= tempo.beatsPerBar;
        if (dense(map, tempo)) {
            return -1;
        }
    }
    // Rounds to the nearest line index. With 15-frame beats, O = 60 and frame 100, round(40 / 15)
    // = 3, giving line frame 60 + 45 = 105.
    const double k = std::round((static_cast<double>(frame) - tempo.o) * tempo.e / tempo.d);
    return lineFrame(tempo, k);
}

bool findSnapFrame(const Mapping& map, const Edit::Scene& scene, const SnapTargets& targets, int64_t candidate,
                   int64_t& best, int64_t& target)
{
    bool found = false;
    const auto offer = [&](int64_t frame) {
        // The strict comparison keeps the earlier target on a tie, and an exact match (best 0)
        // ends the layer scan.
        if (absolute(frame - candidate) < best) {
            best = absolute(frame - candidate);
            target = frame;
            found = true;
        }
    };
    for (int layer = 0; layer <= scene.getLastLayer() && best > 0; ++layer) {
        const auto& list = scene.getLayer(layer);
        const int from = static_cast<int>(std::clamp<int64_t>(candidate - best, INT_MIN, INT_MAX));
        for (size_t i = list.lowerBoundEndFrame(from); i < list.objects.size(); ++i) {
            const Edit::Object& object = *list.objects[i];
            if (object.start > candidate + best) {
                break;
            }
            if (object.selected) {
                continue;
            }
            // k from 0 to n + 1 offers the start, every middle point and end + 1 of each
            // unselected object.
            for (int k = 0; k <= static_cast<int>(object.points.size()) + 1; ++k) {
                offer(pointFrame(object, k));
            }
        }
    }
    if (targets.tempoGrid) {
        const int64_t grid = findTempoGridFrame(map, scene, candidate);
        if (grid >= 0) {
            offer(grid);
        }
    }
    // The cursor is offered last, and only while no exact match has been found.
    if (best > 0 && targets.cursorFrame >= 0) {
        offer(targets.cursorFrame);
    }
    return found;
}

int64_t snapAdjustment(const Mapping& map, const Edit::Scene& scene, const SnapTargets& targets,
                       const std::vector<int64_t>& candidates)
{
    const int64_t tolerance = snapTolerance(map.zoom);
    // best is shared by all candidates, so a later one must beat every earlier find. With
    // tolerance 9, a start at 100 near an edge at 104 gives 4, then an end at 150 near 152 gives 2
    // and replaces it.
    int64_t best = tolerance;
    int64_t adjustment = 0;
    bool found = false;
    for (int64_t candidate : candidates) {
        int64_t target = 0;
        if (findSnapFrame(map, scene, targets, candidate, best, target)) {
            adjustment = target - candidate;
            found = true;
        }
    }
    return found && absolute(adjustment) < tolerance ? adjustment : 0;
}

bool keepsLayerMove(int64_t frameOffset, int64_t layerOffset, int64_t zoom, int layerHeight)
{
    // Both moves are compared in pixels, the frame move rounded, and the layer move is kept only
    // when strictly larger. So 30 frames at zoom 10000 against one 30-pixel layer keep the frame
    // move.
    return (absolute(frameOffset) * zoom + 5000) / 10000 < absolute(layerOffset) * layerHeight;
}

Footprint makeFootprint(const Edit::ObjectListRange& range)
{
    Footprint footprint;
    footprint.firstStart = range.minStart;
    footprint.lastEnd = range.maxEnd;
    for (const auto& span : range.spans) {
        footprint.spans.push_back({span.layer, span.start, span.end});
    }
    return footprint;
}

// Tests the spans shifted by base + v on layers moved by layerOffset. At the first unselected
// object in the way, v is pulled back so the span stops just short of it, a rightward v staying at
// or above 0 and a leftward one at or below 0, and false is returned. A leftward span past frame 0
// is stopped at 0. v == 0 fails at once, which ends the callers' loops.
bool testFootprint(const Edit::Scene& scene, const Footprint& footprint, int layerOffset, int64_t base, int64_t& v)
{
    if (v == 0) {
        return false;
    }
    for (const Footprint::Span& span : footprint.spans) {
        const auto& list = scene.getLayer(span.layer + layerOffset);
        const int64_t a = base + span.start + v;
        const int64_t b = base + span.end + v;
        if (v >= 1) {
            const int from = static_cast<int>(std::clamp<int64_t>(a, INT_MIN, INT_MAX));
            for (size_t i = list.lowerBoundEndFrame(from); i < list.objects.size(); ++i) {
                const Edit::Object& object = *list.objects[i];
                if (object.start > b) {
                    break;
                }
                if (!object.selected) {
                    // Span 100..149 with v = 30 meets an unselected object starting at 170, so v
                    // becomes 170 - 149 - 1 = 20, and the next call tests 20.
                    v = std::max<int64_t>(0, object.start - (base + span.end) - 1);
                    return false;
                }
            }
            continue;
        }
        if (a < 0) {
            v = -(base + span.start);
            return false;
        }
        const int to = static_cast<int>(std::clamp<int64_t>(b, INT_MIN, INT_MAX));
        for (size_t i = list.upperBoundStartFrame(to); i > 0; --i) {
            const Edit::Object& object = *list.objects[i - 1];
            if (object.end < a) {
                break;
            }
            if (!object.selected) {
                v = std::min<int64_t>(0, object.end - (base + span.start) + 1);
                return false;
            }
        }
    }
    return true;
}

Placement findFreePlace(const Edit::Scene& scene, const Footprint& footprint, int layerOffset, int64_t wanted,
                        int64_t firstVisible, int64_t visibleFrames)
{
    // Left: the block may go left of the wanted place, but its end not past the view's start
    // nor its start past frame 0.
    const int64_t f = std::max<int64_t>(0, wanted + std::min(footprint.lastEnd - firstVisible, footprint.firstStart));
    int64_t h = f;
    // testFootprint lowers h itself, so the empty loop repeats until a place passes or h reaches
    // 0. base + f is the wanted offset, so the search starts there and moves left.
    while (h != 0 && !testFootprint(scene, footprint, layerOffset, wanted - f, h)) {
    }
    // Right: its start not beyond the view's end.
    const int64_t l = std::min<int64_t>(0, wanted + footprint.firstStart - (firstVisible + visibleFrames));
    int64_t m = l;
    while (m != 0 && !testFootprint(scene, footprint, layerOffset, wanted - l, m)) {
    }
    // Right wins unless a left place exists and is strictly nearer.
    if (m != 0 && !(h != 0 && absolute(h - f) < absolute(m - l))) {
        return {true, m - l};
    }
    if (h != 0) {
        return {true, h - f};
    }
    return {};
}

int64_t clampStartDelta(const Edit::Scene& scene, const Edit::Object& object, int64_t delta)
{
    if (delta < 0) {
        const Edit::Object* previous = neighbour(scene, object, false);
        const int64_t limit = previous ? int64_t(previous->end) + 1 - object.start : -int64_t(object.start);
        return std::max(delta, limit);
    }
    // Rightward, the start stays before the first middle point or at most reaches the end: start
    // 100, end 199 and point 20 clamp 50 to 19.
    const int64_t limit = object.points.empty() ? int64_t(object.end) - object.start : object.points.front() - 1;
    return std::min(delta, limit);
}

int64_t clampEndDelta(const Edit::Scene& scene, const Edit::Object& object, int64_t delta)
{
    if (delta > 0) {
        const Edit::Object* next = neighbour(scene, object, true);
        // Frames stay ints.
        const int64_t limit = next ? int64_t(next->start) - object.end - 1 : int64_t(INT_MAX) - object.end;
        return std::min(delta, limit);
    }
    const int64_t limit = object.points.empty() ? int64_t(object.start) - object.end
                                                : int64_t(object.start) + object.points.back() + 1 - object.end;
    return std::max(delta, limit);
}

int64_t clampPointDelta(const Edit::Scene& scene, const Edit::Object& object, int k, PointDrag drag, int64_t delta)
{
    const int n = static_cast<int>(object.points.size());
    const int64_t p = pointFrame(object, k);
    // Alone, the point stays one frame after the previous point (the start for k = 1) and one
    // before the next point or the end. Start 100, points {20, 50}, end 199 and k = 1 give -19 to
    // 29.
    int64_t lo = std::min<int64_t>(0, pointFrame(object, k - 1) - p + 1);
    const int64_t span = k < n ? pointFrame(object, k + 1) - p : int64_t(object.end) - p;
    int64_t hi = span >= 2 ? span - 1 : 0;
    if (drag == PointDrag::WithLeft) {
        const Edit::Object* previous = neighbour(scene, object, false);
        // When the left part moves with the point, the start moves too, so the previous object or
        // frame 0 limits it; when the right part moves, the next object limits the end.
        lo = previous ? int64_t(previous->end) + 1 - object.start : -int64_t(object.start);
    } else if (drag == PointDrag::WithRight) {
        const Edit::Object* next = neighbour(scene, object, true);
        hi = next ? int64_t(next->start) - object.end - 1 : 2000000000;
    }
    return delta > hi ? hi : std::max(delta, lo);
}

// limit is the pixel after the last drawn run. A run ending at or before it is skipped, and one
// overlapping it is cut to start there. A zero-width run at limit 10 becomes 10..11 and moves
// limit to 11.
bool placeRun(int64_t& limit, int64_t& left, int64_t& right)
{
    if (left < limit) {
        if (limit >= right) {
            return false;
        }
        left = limit;
    }
    if (right == left) {
        right = left + 1;
        limit = right;
    }
    return true;
}

WaveColumn waveformColumn(const uint8_t* points, int64_t n, double p0, double p1, bool absoluteValue)
{
    const auto high = [&](int64_t i) { return static_cast<double>(points[i * 2 + 1]); };
    const auto low = [&](int64_t i) { return static_cast<double>(points[i * 2]); };
    double hi = 128.0;
    double lo = 128.0;
    // A column spanning at least one point takes the highest high and lowest low of samples at 0,
    // 1/4, 1/2 and 3/4 of the way. Samples outside 0..n-1 are skipped, and if all are, both stay
    // at 128.
    if (std::abs(p1 - p0) >= 1.0) {
        const int64_t i0 = static_cast<int64_t>(p0);
        const int64_t i1 = static_cast<int64_t>(p1);
        bool first = true;
        for (double k : {0.0, 0.25, 0.5, 0.75}) {
            const int64_t i = i0 + std::llround(k * static_cast<double>(i1 - i0));
            if (i < 0 || i >= n) {
                continue;
            }
            hi = first ? high(i) : std::max(hi, high(i));
            lo = first ? low(i) : std::min(lo, low(i));
            first = false;
        }
    } else {
        const int64_t i = static_cast<int64_t>(p0);
        // Within one point, values are interpolated toward the next point, a missing next counting
        // as 128: t = 0.25 between highs 140 and 160 gives 145.
        const double t = p0 - static_cast<double>(i);
        const double nextHigh = i + 1 < n ? high(i + 1) : 128.0;
        const double nextLow = i + 1 < n ? low(i + 1) : 128.0;
        hi = high(i) + (nextHigh - high(i)) * t;
        lo = low(i) + (nextLow - low(i)) * t;
    }
    if (absoluteValue) {
        // Twice the larger deviation from 128: hi 145 and lo 120 give 34, with lo 0.
        hi = 2.0 * std::max(std::abs(hi - 128.0), std::abs(lo - 128.0));
        lo = 0.0;
    }
    return {hi, lo};
}

std::vector<TempoLine> tempoGridLines(const Mapping& map, const Edit::Scene& scene, int64_t f0, int64_t f1)
{
    Tempo tempo = sceneTempo(scene);
    int bar = tempo.beatsPerBar;
    // Dense beats fall back to bars. Fewer than 2 beats per bar, or bars that are still dense,
    // give no lines, and after the fallback bar = 1 marks every line as a bar.
    if (dense(map, tempo)) {
        if (bar < 2) {
            return {};
        }
        tempo.d *= bar;
        if (dense(map, tempo)) {
            return {};
        }
        bar = 1;
    }
    std::vector<TempoLine> lines;
    const int64_t first = truncateFrame((static_cast<double>(f0) - tempo.o) * tempo.e / tempo.d);
    const int64_t last = truncateFrame((static_cast<double>(f1) - tempo.o) * tempo.e / tempo.d);
    for (int64_t i = first; i <= last; ++i) {
        lines.push_back({map.px(lineFrame(tempo, static_cast<double>(i))), bar != 0 && i % bar == 0});
    }
    return lines;
}

} // namespace Component::TimelineGeometry
