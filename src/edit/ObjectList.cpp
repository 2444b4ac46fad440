/*
 * Copies timeline objects into lists kept off the timeline and decides where such a list can be
 * pasted into a scene. getObjectListRange measures the list's layers, frames and per-layer spans.
 * updateRange stores that result in `range`, which canPlaceAt reads, so updateRange has to run
 * after the objects change and before placement is tested. canPlaceAt checks each span against the
 * scene layer it would land on.
 */
#include "edit/ObjectList.h"

#include "edit/Object.h"
#include "edit/Scene.h"

#include <algorithm>

namespace Edit {

// The effects are copied through copyEffectList, so the new object does not share the source's
// chain.
void ObjectList::copyObject(std::vector<std::shared_ptr<Object>>& list, const Object& source)
{
    auto copy = std::make_shared<Object>();
    copy->clipping = source.clipping;
    copy->camera = source.camera;
    copy->layer = source.layer;
    copy->start = source.start;
    copy->end = source.end;
    copy->points = source.points;
    source.copyEffectList(*copy);
    // The copy refers to the group without joining it: it lies on no timeline.
    copy->group = source.group;
    list.push_back(std::move(copy));
}

// An empty list gives all zeros and no spans. Example: objects (layer 2, 0-9), (layer 3, 5-7),
// (layer 2, 20-30) give spans {2, 0-30} and {3, 5-7}.
ObjectListRange getObjectListRange(const std::vector<std::shared_ptr<Object>>& objects)
{
    ObjectListRange range;
    if (objects.empty()) {
        return range;
    }
    const Object& first = *objects.front();
    range.minLayer = range.maxLayer = first.layer;
    range.minStart = first.start;
    range.maxEnd = first.end;
    for (const auto& object : objects) {
        range.minLayer = std::min(range.minLayer, object->layer);
        range.maxLayer = std::max(range.maxLayer, object->layer);
        range.minStart = std::min(range.minStart, object->start);
        range.maxEnd = std::max(range.maxEnd, object->end);
        auto span = std::find_if(range.spans.begin(), range.spans.end(),
                                 [&](const auto& entry) { return entry.layer == object->layer; });
        if (span == range.spans.end()) {
            range.spans.push_back({object->layer, object->start, object->end});
        } else {
            span->start = std::min(span->start, object->start);
            span->end = std::max(span->end, object->end);
        }
    }
    return range;
}

ObjectListRange& ObjectList::updateRange()
{
    range = getObjectListRange(objects);
    return range;
}

const Object* findLastObjectStartingBefore(const Scene& scene, int layer, long long frame)
{
    const LayerObjectList& list = scene.getLayer(layer);
    // The frame, possibly past int range after an offset is added, is clamped to -1 through
    // maxFrame before the int search.
    const auto clamped = static_cast<int>(std::clamp<long long>(frame, -1, LayerObjectManager::maxFrame));
    const size_t index = list.upperBoundStartFrame(clamped);
    return index > 0 ? list.objects[index - 1].get() : nullptr;
}

// Placement fails if, on any shifted layer, the last object starting at or before the span's
// shifted end still ends at or after its shifted start. Example: span 10-20 at offset 100 fails
// against an object at 95-112.
bool ObjectList::canPlaceAt(const Scene& scene, int frameOffset, int& layerOffset) const
{
    for (const auto& span : range.spans) {
        const Object* last = findLastObjectStartingBefore(scene, layerOffset + span.layer,
                                                          static_cast<long long>(frameOffset) + span.end);
        if (last && static_cast<long long>(last->end) >= static_cast<long long>(frameOffset) + span.start) {
            ++layerOffset;
            return false;
        }
    }
    return true;
}

} // namespace Edit
