/*
 * Builds the selection one object at a time or by whole group, and clears it, keeping each
 * object's selected flag, the vector and the summary fields (layer-range flag, highest layer) in
 * step.
 */
#include "edit/Selection.h"

#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"

#include <algorithm>

namespace Edit {

void Selection::clear()
{
    alreadySelected = nullptr;
    rangeObjectSelected = false;
    highestLayer = 0;
    for (const auto& object : objects) {
        object->selected = false;
    }
    // The flags are reset before the vector is emptied, because the loop above walks the vector's
    // members to unmark them.
    objects.clear();
}

void Selection::addObject(const std::shared_ptr<Object>& object, const Scene& scene)
{
    if (object->selected) {
        alreadySelected = object.get();
        return;
    }
    if (scene.getLayer(object->layer).layer->locked) {
        return;
    }
    rangeObjectSelected |= object->hasLayerRange;
    // These summaries only grow until clear() resets them: after objects on layers 2 and 5 are
    // added, highestLayer stays 5.
    highestLayer = std::max(highestLayer, object->layer);
    alreadySelected = nullptr;
    object->selected = true;
    objects.push_back(object);
}

bool Selection::addObjectWithGroup(const std::shared_ptr<Object>& object, const Scene& scene)
{
    if (object->selected) {
        // A click without movement on it takes it out again.
        alreadySelected = object.get();
        return false;
    }
    if (!object->group) {
        addObject(object, scene);
        return true;
    }
    for (const auto& member : object->group->getObjectList(scene)) {
        addObject(member, scene);
    }
    return true;
}

} // namespace Edit
