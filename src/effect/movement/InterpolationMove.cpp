/*
 * Implements the two spline movements. InterpolationMove works per section: it bends the Bezier
 * between keys k and k + 1 by the neighbouring keys and takes its timing from the lengths of the
 * adjacent sections. InterpolationSpeed builds a SpeedPath over all keys, picks a segment with
 * chooseSegment from the eased object-wide ratio, and runs the spline along that segment. Both
 * extrapolate a point past an open end so the curve has a neighbour there. Chords are measured in
 * all three coordinates, but only the first coordinate is returned.
 */
#include "effect/movement/BuiltinMovements.h"

#include "edit/Object.h"
#include "effect/item/EffectItemNumber.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"

#include <algorithm>

namespace Effect {

namespace {

// Floor for chord sums used as divisors, so coincident keys give no shift instead of a division by
// zero.
constexpr double minimumChord = 0.0001;

Point3 extrapolate(const Point3& closest, const Point3& middle, const Point3& farthest)
{
    Point3 point;
    for (int i = 0; i < 3; ++i) {
        // The weights 5/3, -1 and 1/3 sum to 1, so three equal points give that same point back.
        point[i] = 5.0 / 3.0 * closest[i] - middle[i] + 1.0 / 3.0 * farthest[i];
    }
    return point;
}

// The key points with an extrapolated point before the first and after the last, and the
// chord from each point to the next.
struct SpeedPath {
    std::vector<Point3> points;
    std::vector<double> chords;

    explicit SpeedPath(const EffectItemNumber& item)
    {
        // points[j] holds key j - 1, so key 0 is points[1]. The entries read at -1 and at count
        // are overwritten just below.
        const int count = item.getValueCount();
        for (int j = 0; j <= count + 1; ++j) {
            points.push_back(getKeyPoint(item, j - 1));
        }
        const Point3 first = extrapolate(points[1], points[2], points[3]);
        const Point3 last = extrapolate(points[count], points[count - 1], points[count - 2]);
        points.front() = first;
        points.back() = last;
        // chords[j] runs from points[j] to points[j + 1]. The first and last chords lead to the
        // extrapolated points, so count keys give count + 1 chords.
        for (int j = 0; j <= count; ++j) {
            chords.push_back(distance(points[j + 1], points[j]));
        }
    }

    // The chords between key values, the segments that share out the time.
    std::vector<double> getSegmentLengths() const { return {chords.begin() + 1, chords.end() - 1}; }
};

} // namespace

InterpolationMove::InterpolationMove()
    : MovementBase(L"補間移動", {.acceleration = FlagOption::OfferedOn,
                                 .deceleration = FlagOption::OfferedOn,
                                 .twoPoint = FlagOption::NotOffered})
{
}

double InterpolationMove::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                                   const Render::RenderContext& context) const
{
    const int k = section.index;
    const int count = section.count;
    Point3 a = getKeyPoint(item, k - 1);
    const Point3 b = getKeyPoint(item, k);
    const Point3 c = getKeyPoint(item, k + 1);
    Point3 d = getKeyPoint(item, k + 2);
    // Without easing the path runs on through its first and last points; with it, the doubled
    // end point starts or ends the path at rest.
    const Point3 original = a;
    if (k <= 0 && !item.flags.test(EffectItemNumber::Flag::accelerate)) {
        a = extrapolate(b, c, d);
    }
    if (k >= count - 1 && !item.flags.test(EffectItemNumber::Flag::decelerate)) {
        // original keeps the unreplaced a. In a one-section object, d is therefore built from the
        // key before b even after a was just extrapolated.
        d = extrapolate(c, b, original);
    }

    const double h = section.length;
    double before = h;
    double after = h;
    // Without an object, the neighbouring sections count as long as this one.
    if (const Edit::Object* object = context.object.get()) {
        if (k > 0) {
            before = object->getSectionLength(k - 1);
        }
        if (k < count - 1) {
            after = object->getSectionLength(k + 1);
        }
    }
    const double o = section.offset / h;
    const double p = 1.0 - o;
    // If k1 and k2 were both 1/3, s would equal o. Equal neighbours give 0.75h / 2h = 0.375 each,
    // and a shorter neighbour raises the share. The max keeps the divisor at least 1.
    const double k1 = 0.75 * h / std::max(h + before, 1.0);
    const double k2 = 0.75 * h / std::max(h + after, 1.0);
    const double s = 3.0 * k1 * o * p * p + 3.0 * (1.0 - k2) * o * o * p + o * o * o;

    const double u = distance(b, a);
    const double v = distance(c, b);
    const double w = distance(d, c);
    // The inner controls move b and c along chord-weighted tangents from their neighbours. A zero
    // chord sum uses the floor instead of dividing by 0.
    const double c1 = b[0] + (u * (c[0] - b[0]) + v * (b[0] - a[0])) / std::max(u + v, minimumChord) / 3.0;
    const double c2 = c[0] - (v * (d[0] - c[0]) + w * (c[0] - b[0])) / std::max(v + w, minimumChord) / 3.0;
    return cubicBezier(b[0], c1, c2, c[0], s);
}

InterpolationSpeed::InterpolationSpeed()
    : MovementBase(L"補間移動(時間制御)",
                   {.twoPoint = FlagOption::NotOffered, .outlineAtAnyFrame = false, .timeControl = true})
{
}

double InterpolationSpeed::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                                    const Render::RenderContext&) const
{
    // The spline needs two key values; a lone value stands still.
    if (item.getValueCount() < 2) {
        return item.getKeyValue(0);
    }
    const SpeedPath path(item);
    // The eased object-wide ratio sets the position, not the section offset. The chosen segment
    // can therefore differ from the section being drawn.
    const SegmentChoice choice = chooseSegment(path.getSegmentLengths(), item.applyEasing(section.ratio));
    const int i = choice.index;
    const double a = choice.t;
    // Segment i runs from key i (points[i + 1]) to key i + 1 (points[i + 2]). g and l are its
    // outer neighbours, and u0 to u2 are the chords around it.
    const double f = path.points[i + 1][0];
    const double h = path.points[i + 2][0];
    const double g = path.points[i][0];
    const double l = path.points[i + 3][0];
    const double u0 = path.chords[i];
    const double u1 = path.chords[i + 1];
    const double u2 = path.chords[i + 2];

    // Equal chords give q1 = q2 = 1/3, which makes s equal a, so the speed stays even along the
    // segment.
    const double q1 = 2.0 / 3.0 * u1 / std::max(u1 + u0, minimumChord);
    const double q2 = 2.0 / 3.0 * u1 / std::max(u1 + u2, minimumChord);
    const double s = 3.0 * q1 * a * (1.0 - a) * (1.0 - a) + 3.0 * (1.0 - q2) * a * a * (1.0 - a) + a * a * a;
    const double c1 = f + ((h - f) * u0 + u1 * (f - g)) / std::max(u1 + u0, minimumChord) / 3.0;
    const double c2 = h - ((h - f) * u2 + u1 * (l - h)) / std::max(u1 + u2, minimumChord) / 3.0;
    return cubicBezier(f, c1, c2, h, s);
}

int InterpolationSpeed::getSectionIndex(const EffectItemNumber& item, const Render::ObjectSection& section) const
{
    // A single key has no segment, so index 0 matches getValue, which then stands still.
    if (item.getValueCount() < 2) {
        return 0;
    }
    return chooseSegment(SpeedPath(item).getSegmentLengths(), item.applyEasing(section.ratio)).index;
}

std::vector<double> InterpolationSpeed::getSectionPositions(const Edit::Object&, const EffectItemNumber& item) const
{
    std::vector<double> positions;
    // Two keys make one segment, which has no inner boundary to report.
    if (item.getValueCount() < 3) {
        return positions;
    }
    const std::vector<double> lengths = SpeedPath(item).getSegmentLengths();
    double total = 0.0;
    for (const double length : lengths) {
        total += length;
    }
    if (total <= 0.0) {
        return positions;
    }
    double sum = 0.0;
    // Gives one position per inner boundary, as a fraction of the total: lengths {1, 3} give
    // {0.25}.
    for (size_t i = 0; i + 1 < lengths.size(); ++i) {
        sum += lengths[i];
        positions.push_back(sum / total);
    }
    return positions;
}

} // namespace Effect
