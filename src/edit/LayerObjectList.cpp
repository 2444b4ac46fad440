/*
 * Answers frame lookups for one layer by bisection, which relies on the sorted, non-overlapping
 * order of its objects. The empty layer and empty object are function-local statics, so references
 * to them stay valid wherever lookups return them. resetLayer swaps in a new attribute record so
 * that old records keep their contents.
 */
#include "edit/LayerObjectList.h"

#include "edit/Object.h"

#include <algorithm>
#include <cstdlib>

namespace Edit {

LayerObjectList::LayerObjectList(int index) : layer(std::make_shared<Layer>())
{
    layer->index = index;
}

const LayerObjectList& getEmptyLayer()
{
    // Index -1 and default attributes, so callers can read any out-of-range layer without checks.
    static const LayerObjectList empty(-1);
    return empty;
}

const std::shared_ptr<Object>& getEmptyObject()
{
    static const std::shared_ptr<Object> empty;
    return empty;
}

size_t LayerObjectList::lowerBoundEndFrame(int frame) const
{
    // Bisecting on end frames needs them to ascend, which follows from sorted, non-overlapping
    // objects.
    return std::partition_point(objects.begin(), objects.end(),
                                [&](const std::shared_ptr<Object>& object) { return object->end < frame; }) -
           objects.begin();
}

size_t LayerObjectList::upperBoundStartFrame(int frame) const
{
    return std::partition_point(objects.begin(), objects.end(),
                                [&](const std::shared_ptr<Object>& object) { return object->start <= frame; }) -
           objects.begin();
}

const std::shared_ptr<Object>& LayerObjectList::getObject(int frame) const
{
    const size_t index = lowerBoundEndFrame(frame);
    // With [0,9] and [20,29], frame 5 finds index 0 and hits. Frame 15 finds index 1, but start 20
    // > 15, so the result is empty.
    if (index < objects.size() && objects[index]->start <= frame) {
        return objects[index];
    }
    return getEmptyObject();
}

const std::shared_ptr<Object>& LayerObjectList::getNearestObject(int a, int b) const
{
    // The sum is taken in 64 bits so large frames cannot overflow int.
    const long long middle = (static_cast<long long>(a) + b) / 2;
    const std::shared_ptr<Object>* best = &getEmptyObject();
    long long bestDistance = 0;
    // Starts at the first object ending at or after a and stops once starts pass b, visiting only
    // overlapping objects.
    for (size_t i = lowerBoundEndFrame(a); i < objects.size() && objects[i]->start <= b; ++i) {
        const Object& object = *objects[i];
        const long long distance = std::min(std::llabs(object.start - middle), std::llabs(object.end - middle));
        // A tie keeps the earlier object.
        if (!*best || distance < bestDistance) {
            best = &objects[i];
            bestDistance = distance;
        }
    }
    return *best;
}

void LayerObjectList::removeObjectIf(const std::function<bool(Object*)>& predicate)
{
    std::erase_if(objects, [&](const std::shared_ptr<Object>& object) { return predicate(object.get()); });
}

void LayerObjectList::removeObject(const Object* object)
{
    std::erase_if(objects, [&](const std::shared_ptr<Object>& entry) { return entry.get() == object; });
}

std::shared_ptr<Layer> LayerObjectList::resetLayer()
{
    auto fresh = std::make_shared<Layer>();
    fresh->index = layer->index;
    // Undo records that hold the old record see index -1 and know it has left the scene.
    layer->index = -1;
    layer = fresh;
    return layer;
}

} // namespace Edit
