/*
 * Implements the straight-line movements. LinearMove interpolates each section between its own two
 * keys. LinearSpeed shares the object's eased time over segments by their three-coordinate lengths
 * with chooseSegment, then passes the chosen segment and parameter to the same linearSegment.
 * Easing in both cases applies only to the object's first and last segments.
 */
#include "effect/movement/BuiltinMovements.h"

#include "effect/item/EffectItemNumber.h"
#include "render/context/ObjectSection.h"

namespace Effect {

namespace {

// Segment lengths between the key points; an eased first or last segment takes twice its
// share of time.
std::vector<double> getLinearLengths(const EffectItemNumber& item)
{
    std::vector<double> lengths;
    // Lengths are measured between three-coordinate key points, so n keys give n - 1 segments and
    // fewer than two keys give none.
    for (int i = 0; i + 1 < item.getValueCount(); ++i) {
        lengths.push_back(distance(getKeyPoint(item, i + 1), getKeyPoint(item, i)));
    }
    if (!lengths.empty()) {
        // Doubling an eased end segment gives its slow start or end a larger share of the time.
        if (item.flags.test(EffectItemNumber::Flag::accelerate)) {
            lengths.front() *= 2.0;
        }
        if (item.flags.test(EffectItemNumber::Flag::decelerate)) {
            lengths.back() *= 2.0;
        }
    }
    return lengths;
}

} // namespace

double linearSegment(const EffectItemNumber& item, int k, int count, double t)
{
    const double a = item.getKeyValue(k);
    const double b = item.getKeyValue(k + 1);
    // Easing applies only to the object's first segment (k == 0) and its last (k + 1 == count).
    const bool accelerate = item.flags.test(EffectItemNumber::Flag::accelerate) && k == 0;
    const bool decelerate = item.flags.test(EffectItemNumber::Flag::decelerate) && k + 1 == count;
    if (!accelerate && !decelerate) {
        // Without easing this is a plain lerp: keys 10 and 20 at t 0.25 give 12.5.
        return a + (b - a) * t;
    }
    const double middle = (a + b) / 2.0;
    // A control equal to an end's own value flattens that end. Accelerating from 0 to 10 uses
    // controls 0 and 5, so t 0.5 gives 3.125 rather than 5.
    return cubicBezier(a, accelerate ? a : middle, decelerate ? b : middle, b, t);
}

LinearMove::LinearMove()
    : MovementBase(L"直線移動", {.acceleration = FlagOption::OfferedOff, .deceleration = FlagOption::OfferedOff})
{
}

double LinearMove::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                            const Render::RenderContext&) const
{
    // offset / length is the section's own progress from 0 to 1.
    return linearSegment(item, section.index, section.count, section.offset / section.length);
}

LinearSpeed::LinearSpeed()
    : MovementBase(L"直線移動(時間制御)", {.acceleration = FlagOption::OfferedOff,
                                           .deceleration = FlagOption::OfferedOff,
                                           .outlineAtAnyFrame = false,
                                           .timeControl = true})
{
}

double LinearSpeed::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                             const Render::RenderContext&) const
{
    const SegmentChoice choice = chooseSegment(getLinearLengths(item), item.applyEasing(section.ratio));
    // The chosen segment picks the keys, not section.index, while section.count still marks which
    // segment is last. A t past 1 from an overshoot carries the path beyond the last key.
    return linearSegment(item, choice.index, section.count, choice.t);
}

int LinearSpeed::getSectionIndex(const EffectItemNumber& item, const Render::ObjectSection& section) const
{
    return chooseSegment(getLinearLengths(item), item.applyEasing(section.ratio)).index;
}

std::vector<double> LinearSpeed::getSectionPositions(const Edit::Object&, const EffectItemNumber& item) const
{
    const std::vector<double> lengths = getLinearLengths(item);
    double total = 0.0;
    for (const double length : lengths) {
        total += length;
    }
    std::vector<double> positions;
    // Fewer than three keys leave no inner boundary, and a zero total would divide by 0.
    if (item.getValueCount() < 3 || total <= 0.0) {
        return positions;
    }
    double sum = 0.0;
    // Boundaries are running fractions of the total, which includes the doubled eased segments:
    // lengths {4, 2, 2} give 0.5 and 0.75.
    for (size_t i = 0; i + 1 < lengths.size(); ++i) {
        sum += lengths[i];
        positions.push_back(sum / total);
    }
    return positions;
}

} // namespace Effect
