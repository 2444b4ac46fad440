/*
 * Implements the per-aspect object snapshots used by undo items. Each capture copies one aspect of
 * an object, isChanged compares a before and after pair and may clear parts that did not change,
 * and restore writes the aspect back and sets the UpdateSection flags that windows need. The
 * helper placeObject handles putting an object on a layer or taking it off the scene, and two
 * restores share it.
 */
#include "edit/ObjectUndo.h"

#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"

namespace Edit {

namespace {

// A negative layer detaches the object, and a different layer moves it there. layersChanged is set
// even when the object stays where it is.
void placeObject(const std::shared_ptr<Object>& object, int layer, UpdateSection& section)
{
    Scene& scene = section.getScene();
    if (layer < 0) {
        scene.detachObject(*object);
    } else if (object->layer != layer) {
        scene.moveObjectToLayer(object, layer);
    }
    section.layersChanged = true;
}

void setChainRefreshes(UpdateSection& section)
{
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
}

} // namespace

void ObjectUndoUpdate::capture(const Object& object)
{
    layer = object.layer;
    start = object.start;
    end = object.end;
    // No points is stored as an empty optional, so restore leaves the object's points alone.
    if (object.points.empty()) {
        points.reset();
    } else {
        points = object.points;
    }
}

void ObjectUndoUpdate::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    object->start = start;
    object->end = end;
    if (points) {
        object->points = *points;
    }
    // Marked as resorted because the start may have moved. The frames are written before
    // placement, so a moved object arrives with its restored frames.
    section.getScene().markChanged(*object, true);
    if (object->layer != layer) {
        placeObject(object, layer, section);
    }
    section.layersChanged = true;
    section.settingSectionCountReset = true;
    section.timeWindowRefresh = true;
}

bool ObjectUndoUpdate::isChanged(ObjectUndoUpdate& before, ObjectUndoUpdate& after)
{
    // A change in the number of points travels in a section item pushed alongside.
    if (before.points && after.points && before.points->size() == after.points->size() &&
        *before.points != *after.points) {
        return true;
    }
    before.points.reset();
    after.points.reset();
    return before.layer != after.layer || before.start != after.start || before.end != after.end;
}

void ObjectUndoCreateDelete::capture(const Object& object)
{
    layer = object.layer;
}

void ObjectUndoCreateDelete::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    // A captured layer of -1 detaches the object, and any other value places it there.
    placeObject(object, layer, section);
}

bool ObjectUndoCreateDelete::isChanged(ObjectUndoCreateDelete& before, ObjectUndoCreateDelete& after)
{
    return before.layer != after.layer;
}

void ObjectUndoSection::capture(const Object& object)
{
    points = object.points;
}

void ObjectUndoSection::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    object->points = points;
    section.settingSectionCountReset = true;
    section.timeWindowRefresh = true;
}

bool ObjectUndoSection::isChanged(ObjectUndoSection& before, ObjectUndoSection& after)
{
    return before.points != after.points;
}

void ObjectUndoGroup::capture(const Object& object)
{
    group = object.group;
}

void ObjectUndoGroup::restore(const std::shared_ptr<Object>& object, UpdateSection&) const
{
    // Puts the object into the captured group, which may be null.
    Group::join(group, *object);
}

bool ObjectUndoGroup::isChanged(ObjectUndoGroup& before, ObjectUndoGroup& after)
{
    return before.group != after.group;
}

void ObjectUndoEffect::capture(const Object& object)
{
    effects = object.effects;
}

void ObjectUndoEffect::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    object->effects = effects;
    setChainRefreshes(section);
}

bool ObjectUndoEffect::isChanged(ObjectUndoEffect& before, ObjectUndoEffect& after)
{
    // Compares effect pointers only, so value edits inside the same effect instances do not count
    // as a change here.
    return before.effects != after.effects;
}

void ObjectUndoFlag::capture(const Object& object)
{
    clipping = object.clipping;
    camera = object.camera;
}

void ObjectUndoFlag::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    object->clipping = clipping;
    object->camera = camera;
    setChainRefreshes(section);
}

bool ObjectUndoFlag::isChanged(ObjectUndoFlag& before, ObjectUndoFlag& after)
{
    return before.clipping != after.clipping || before.camera != after.camera;
}

void ObjectUndoLayerRange::capture(const Object& object)
{
    const Effect::EffectItemInteger* item = object.getLayerRangeItem();
    // An object without a layer-range item captures an empty value.
    range = item ? std::optional<int>(item->value) : std::nullopt;
}

void ObjectUndoLayerRange::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
    // The value is written only when both the item and a captured value exist. The marking and
    // refreshes happen either way.
    if (Effect::EffectItemInteger* item = object->getLayerRangeItem(); item && range) {
        item->value = *range;
    }
    section.getScene().markChanged(*object, false);
    section.layersChanged = true;
    setChainRefreshes(section);
}

bool ObjectUndoLayerRange::isChanged(ObjectUndoLayerRange& before, ObjectUndoLayerRange& after)
{
    return before.range != after.range;
}

} // namespace Edit
