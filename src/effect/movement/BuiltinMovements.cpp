/*
 * Implements the simplest built-in movements, the factory that lists all nine, and two helpers the
 * other movements share. The first helper reads a key point across the item and its two linked
 * items. The second shares an object's time out over segments in proportion to their lengths.
 */
#include "effect/movement/BuiltinMovements.h"

#include "effect/item/EffectItemNumber.h"
#include "render/context/ObjectSection.h"

namespace Effect {

// Holds one value, and getValue reads key 0 whatever the section.
NoMove::NoMove() : NoMove(L"移動無し", {.valueCount = 1}) {}

double NoMove::getValue(const EffectItemNumber& item, const Render::ObjectSection&, const Render::RenderContext&) const
{
    return item.getKeyValue(0);
}

// Has two values and is hidden from the menu. As a NoMove it still returns key 0.
MovieRange::MovieRange() : NoMove(L"再生範囲", {.valueCount = 2, .inMenu = false}) {}

TeleportationMove::TeleportationMove() : MovementBase(L"瞬間移動", {.twoPoint = FlagOption::NotOffered}) {}

double TeleportationMove::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                                   const Render::RenderContext&) const
{
    // There is no interpolation: the whole of section k holds key value k.
    return item.getKeyValue(section.index);
}

bool TeleportationMove::isPointEnabled(const EffectItemNumber& item, int index) const
{
    // The end value is never reached.
    return index < item.getValueCount() - 1;
}

SpeedMove::SpeedMove() : MovementBase(L"移動量指定", {.twoPoint = FlagOption::AlwaysOn}) {}

double SpeedMove::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                           const Render::RenderContext&) const
{
    // A start of 10 and a change of 2 give 16 at offset 3.
    return item.getKeyValue(0) + item.getKeyValue(1) * section.offset;
}

bool SpeedMove::isPointEnabled(const EffectItemNumber&, int index) const
{
    // Only key 0 is a position; key 1 is the change per frame.
    return index == 0;
}

std::vector<std::shared_ptr<MovementBase>> createBuiltinMovements()
{
    return {
        std::make_shared<NoMove>(),      std::make_shared<MovieRange>(),        std::make_shared<LinearMove>(),
        std::make_shared<LinearSpeed>(), std::make_shared<InterpolationMove>(), std::make_shared<InterpolationSpeed>(),
        std::make_shared<RandomMove>(),  std::make_shared<TeleportationMove>(), std::make_shared<SpeedMove>()};
}

Point3 getKeyPoint(const EffectItemNumber& item, int index)
{
    return {item.getKeyValue(index), item.getLinkedItem(1).getKeyValue(index),
            item.getLinkedItem(2).getKeyValue(index)};
}

SegmentChoice chooseSegment(const std::vector<double>& lengths, double ratio)
{
    const int count = static_cast<int>(lengths.size());
    // With zero or one segment, the ratio is used as it stands, even past 1.
    if (count <= 1) {
        return {0, ratio};
    }
    double total = 0.0;
    for (const double length : lengths) {
        total += length;
    }
    // Walks the segments with the time left over. Lengths {2, 6} at ratio 0.5 give rest 4, which
    // passes the first segment, so the result is segment 1 at t = 2/6. A zero-length segment gives
    // t 0.
    double rest = total * ratio;
    for (int i = 0; i < count; ++i) {
        if (rest <= lengths[i]) {
            return {i, lengths[i] == 0.0 ? 0.0 : rest / lengths[i]};
        }
        rest -= lengths[i];
    }
    // Reached only when the ratio overshoots. The excess is measured in lengths of the last
    // segment and added to 1: {2, 6} at ratio 1.5 leaves rest 4 and gives t = 4/6 + 1.
    const double last = lengths.back();
    return {count - 1, (last == 0.0 ? 0.0 : rest / last) + 1.0};
}

} // namespace Effect
