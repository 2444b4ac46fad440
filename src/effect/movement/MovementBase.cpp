/*
 * Holds the default behaviour of a movement prototype. The constructor copies a Settings bundle
 * into the public fields. getValue throws, so each concrete movement must supply its own. The
 * section helpers assume one segment per section, with every key point enabled.
 */
#include "effect/movement/MovementBase.h"

#include "edit/Object.h"
#include "system/Exception.h"

#include <algorithm>

namespace Effect {

MovementBase::MovementBase(std::wstring name, Settings settings)
    : name(std::move(name)), valueCount(settings.valueCount), defaultParams(std::move(settings.defaultParams)),
      acceleration(settings.acceleration), deceleration(settings.deceleration), twoPoint(settings.twoPoint),
      outlineAtAnyFrame(settings.outlineAtAnyFrame), inMenu(settings.inMenu), timeControl(settings.timeControl)
{
}

double MovementBase::getValue(const EffectItemNumber&, const Render::ObjectSection&, const Render::RenderContext&) const
{
    // Reaching this means a movement was registered without overriding getValue.
    throw System::Exception::fromMessage("Effect::MovementBase::getValue", "not implement.");
}

int MovementBase::getSectionIndex(const EffectItemNumber&, const Render::ObjectSection&) const
{
    return -1;
}

std::vector<double> MovementBase::getSectionPositions(const Edit::Object& object, const EffectItemNumber&) const
{
    // The length is at least 1, so a zero-length object divides by 1. For example, a point of 25
    // on an object of length 100 gives 0.25.
    const double length = std::max(object.end - object.start, 1);
    std::vector<double> positions;
    // There is one fraction per inner key point, in the same order as object.points.
    positions.reserve(object.points.size());
    for (const int point : object.points) {
        positions.push_back(point / length);
    }
    return positions;
}

bool MovementBase::isPointEnabled(const EffectItemNumber&, int) const
{
    return true;
}

} // namespace Effect
