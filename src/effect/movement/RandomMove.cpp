/*
 * A built-in movement that wanders between the two key values. For each step of the interval it
 * draws a hashed random point between them and joins neighbouring points with a cubic Bézier
 * curve. The same item seed, object start, index and layer always give the same path.
 */
#include "effect/movement/BuiltinMovements.h"

#include "edit/Object.h"
#include "effect/HashRandom.h"
#include "effect/item/EffectItemNumber.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace Effect {

RandomMove::RandomMove() : MovementBase(L"ランダム移動", {.twoPoint = FlagOption::AlwaysOn, .defaultParams = {15.0}}) {}

double RandomMove::random(int32_t seed, int32_t step)
{
    return HashRandom(seed, step).draw();
}

double RandomMove::smooth(double a, double b, double c)
{
    // The control point sits beside b, pushed along the direction from a to c in proportion to how
    // far b lies from its neighbours.
    const double d = (a - b) * (a - b) + (b - c) * (b - c);
    const double e = d + (c - a) * (c - a);
    // When the three points are closer than a squared total of 1, the control point stays at b and
    // that part of the curve is flat.
    if (e < 1.0) {
        return b;
    }
    return b + 0.5 * d * (c - a) / e;
}

double RandomMove::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                            const Render::RenderContext& context) const
{
    const std::vector<double> params = item.getMovementParams();
    const double first = params.empty() ? 0.0 : std::trunc(params[0]);
    // The first parameter is the interval, truncated and clamped to between 1 and INT_MAX. For
    // example, 15.7 gives 15, and 0 or a missing parameter gives 1.
    const int interval = first < 1.0 ? 1 : static_cast<int>(std::min(first, 2147483647.0));
    const uint32_t start = context.object ? static_cast<uint32_t>(context.object->start) : 0u;
    // The seed mixes the item's seed with the context's index, the object's start and the layer,
    // so the same item elsewhere follows another path.
    const uint32_t place =
        (((static_cast<uint32_t>(context.index) << 8) ^ start) << 8) ^ static_cast<uint32_t>(context.layer);
    const auto seed = static_cast<int32_t>(static_cast<uint32_t>(item.getRandomSeed()) ^ place);

    const double lower = item.getKeyValue(0);
    const double upper = item.getKeyValue(1);
    // With interval 15 and offset 40, x is about 2.667, e is 2 and f is about 0.667. The curve
    // then runs from step 2's point toward step 3's point.
    const double x = section.offset / interval;
    const double whole = std::trunc(x);
    const double f = x - whole;
    const auto e = static_cast<int32_t>(whole);
    const auto at = [&](int32_t j) { return lower + random(seed, j) * (upper - lower); };
    // The points one step before and two steps after shape the control points, so the path is
    // smooth across step borders.
    const double r0 = at(e - 1);
    const double r1 = at(e);
    const double r2 = at(e + 1);
    const double r3 = at(e + 2);
    return cubicBezier(r1, smooth(r0, r1, r2), smooth(r3, r2, r1), r2, f);
}

} // namespace Effect
