/*
 * Builds the pieces effect tests share: an object covering a frame range with optional points, a
 * render context placed at one frame of that object, and a number item given a named movement with
 * one key per value. makeContext reads the object's fields when filling its section, so the object
 * must be made first.
 */
#pragma once

#include "edit/Object.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "render/context/RenderContext.h"

#include <memory>
#include <string>
#include <vector>

namespace EffectTest {

inline std::shared_ptr<Edit::Object> makeObject(int start, int end, std::vector<int> points = {})
{
    auto object = std::make_shared<Edit::Object>();
    object->start = start;
    object->end = end;
    object->points = std::move(points);
    return object;
}

inline Render::RenderContext makeContext(const std::shared_ptr<Edit::Object>& object, int frame, int layer = 0,
                                         int index = 0)
{
    Render::RenderContext context;
    context.object = object;
    context.frame = frame;
    context.time = frame;
    context.layer = layer;
    context.index = index;
    Render::ObjectSection::set(context.section, *object, frame, frame);
    return context;
}

// A number item with a movement and key values in units.
inline void setTrack(Effect::EffectItemNumber& item, const wchar_t* movement, const std::vector<double>& values,
                     int flags = 0)
{
    item.movement = &Effect::findMovement(movement);
    item.flags = Effect::EffectItemNumber::Flags::fromBits(flags);
    // The values are resized to one slot per key and zeroed before setValue writes each by index,
    // so keys left from an earlier, longer track do not survive.
    item.values.assign(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        item.setValue(values[i], static_cast<int>(i));
    }
}

} // namespace EffectTest
