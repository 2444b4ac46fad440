/*
 * Owns a scene's layers and the deferred upkeep of their object lists. Layer 0 always exists.
 * Edits change an object's layer field or set a layer's flags, and updateLayerObjects later
 * applies reindexing, sorting and range tables and recomputes lastLayer_ and lastFrame_.
 * insertLayer and clearLayer rely on lastLayer_ from the latest update. An object's layer is set
 * to -1 wherever it leaves the manager, which lets holders elsewhere detect removal.
 */
#include "edit/LayerObjectManager.h"

#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "system/Exception.h"

#include <algorithm>

namespace Edit {

namespace {

bool mediaFits(int objectMedia, int request)
{
    using Effect::EffectBase;
    // An exact match or anyMedia always fits. A video or audio object also fits a video+audio
    // request, and a video+audio object fits any request except camera.
    return request == objectMedia || request == LayerObjectManager::anyMedia ||
           ((objectMedia == EffectBase::MediaVideo || objectMedia == EffectBase::MediaAudio) &&
            request == EffectBase::MediaVideoAudio) ||
           (objectMedia == EffectBase::MediaVideoAudio && request != EffectBase::MediaCamera);
}

} // namespace

LayerObjectManager::LayerObjectManager()
{
    // Layer 0 exists from the start, so a new manager already has one layer.
    layers_.push_back(std::make_unique<LayerObjectList>(0));
}

LayerObjectManager::~LayerObjectManager()
{
    // Undo records and render tasks may keep objects alive; they must see them as removed.
    for (const auto& list : layers_) {
        for (const auto& object : list->objects) {
            object->layer = -1;
        }
    }
}

const LayerObjectList& LayerObjectManager::getLayer(int index) const
{
    if (index < 0 || index >= getLayerCount()) {
        return getEmptyLayer();
    }
    return *layers_[index];
}

const std::shared_ptr<Object>& LayerObjectManager::findObjectAtFrame(int layer, int frame, int media) const
{
    const LayerObjectList& list = getLayer(layer);
    if (list.layer->hidden) {
        return getEmptyObject();
    }
    const std::shared_ptr<Object>& object = list.getObject(frame);
    if (!object || object->effects.empty()) {
        return getEmptyObject();
    }
    const Effect::EffectBase& first = *object->effects.front();
    // When the first effect is a filter, the object counts while any of its effects is enabled.
    // Otherwise the first effect alone decides.
    if (first.kind == Effect::EffectBase::KindFilter) {
        const bool allDisabled = std::all_of(object->effects.begin(), object->effects.end(),
                                             [](const auto& effect) { return effect->disabled; });
        if (allDisabled) {
            return getEmptyObject();
        }
    } else if (first.disabled) {
        return getEmptyObject();
    }
    return mediaFits(first.media, media) ? object : getEmptyObject();
}

void LayerObjectManager::updateLayerObjects()
{
    // Both are rebuilt from scratch below, so an empty scene ends with 0 and 0.
    lastLayer_ = 0;
    lastFrame_ = 0;
    for (int index = 0; index < getLayerCount(); ++index) {
        LayerObjectList& list = *layers_[index];
        if (list.needsReindex) {
            // A moved object already has its new layer number but still sits in its old list until
            // this pass removes it.
            list.removeObjectIf([&](Object* object) { return object->layer != index; });
            list.needsReindex = false;
        }
        if (list.needsSort) {
            // The stable sort keeps insertion order for objects with equal starts.
            std::stable_sort(list.objects.begin(), list.objects.end(),
                             [](const auto& a, const auto& b) { return a->start < b->start; });
            list.needsSort = false;
        }
        if (list.rangeTableChanged) {
            list.rangeTable.clear();
            for (const auto& object : list.objects) {
                if (!object->hasLayerRange || object->effects.empty()) {
                    continue;
                }
                const int range = EffectLookup::get().getLayerRange(*object->effects.front());
                // A range of 0 means every layer below and is stored as allLayersBelow.
                list.rangeTable.push_back({object->start, object->end, range == 0 ? allLayersBelow : range});
            }
            list.rangeTableChanged = false;
        }
        if (!list.objects.empty()) {
            // After sorting, the back object has the largest end frame in the layer.
            lastFrame_ = std::max(lastFrame_, list.objects.back()->end);
            lastLayer_ = index;
        }
    }
}

void LayerObjectManager::forEachLayerRange(int layer, int a, int b,
                                           const std::function<void(int, int, bool)>& callback) const
{
    for (int i = 0; i < std::min(layer, getLayerCount()); ++i) {
        const auto& table = layers_[i]->rangeTable;
        auto entry = std::partition_point(table.begin(), table.end(),
                                          [&](const LayerObjectList::RangeEntry& e) { return e.end < a; });
        for (; entry != table.end() && entry->start <= b; ++entry) {
            // An object on layer 2 reaching 3 covers layers 3 to 5. Asking for layer 5 reports it
            // with true, since its reach ends exactly there, and layer 4 gets false.
            if (i + entry->reach >= layer) {
                callback(entry->start, entry->end, i + entry->reach == layer);
            }
        }
    }
}

void LayerObjectManager::ensureLayer(int index)
{
    // Out-of-range numbers throw rather than grow the list without bound.
    if (index < 0 || index > maxLayer) {
        throw System::Exception::fromMessageFormat("Edit::LayerObjectManager::ensureLayer", "invalid layer number.",
                                                   L"layer=%d", index);
    }
    while (getLayerCount() <= index) {
        layers_.push_back(std::make_unique<LayerObjectList>(getLayerCount()));
    }
}

bool LayerObjectManager::moveLayer(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= getLayerCount() || to >= getLayerCount()) {
        return false;
    }
    const int step = from < to ? 1 : -1;
    // Adjacent swaps bubble one layer along. From 1 to 3, layer 1 ends at 3 and the old layers 2
    // and 3 shift up to 1 and 2.
    for (int i = from; i != to; i += step) {
        auto& a = layers_[i];
        auto& b = layers_[i + step];
        std::swap(a, b);
        // After the pointer swap, swapping the index fields makes each attribute record's index
        // match its new position again.
        std::swap(a->layer->index, b->layer->index);
        for (const auto& object : a->objects) {
            object->layer = i;
        }
        for (const auto& object : b->objects) {
            object->layer = i + step;
        }
    }
    return true;
}

std::shared_ptr<Layer> LayerObjectManager::insertLayer(int position, std::shared_ptr<Layer> attributes)
{
    // The layer just past the last used one is empty; ensureLayer creates it if needed.
    const int free = lastLayer_ + 1;
    ensureLayer(free);
    int at = free;
    // Moving that empty layer to position pushes the layers from position onward down by one.
    if (position >= 0 && position < getLayerCount() && position != free && moveLayer(free, position)) {
        at = position;
    }
    LayerObjectList& list = *layers_[at];
    if (!attributes) {
        return list.resetLayer();
    }
    // The displaced record is marked as having left the scene before the given attributes take its
    // place.
    list.layer->index = -1;
    attributes->index = at;
    list.layer = std::move(attributes);
    return list.layer;
}

std::shared_ptr<Layer> LayerObjectManager::clearLayer(int index)
{
    if (index < 0 || index >= getLayerCount()) {
        return nullptr;
    }
    LayerObjectList& list = *layers_[index];
    for (const auto& object : list.objects) {
        object->layer = -1;
    }
    list.objects.clear();
    list.rangeTable.clear();
    // The emptied layer moves down to lastLayer_, so the layers below it shift up. It then gets
    // fresh attributes.
    moveLayer(index, std::max(index, lastLayer_));
    return layers_[std::max(index, lastLayer_)]->resetLayer();
}

void LayerObjectManager::clearAllLayers()
{
    for (const auto& list : layers_) {
        for (const auto& object : list->objects) {
            object->layer = -1;
        }
    }
    layers_.clear();
    layers_.push_back(std::make_unique<LayerObjectList>(0));
    updateLayerObjects();
}

int LayerObjectManager::dropOverlappingObjects()
{
    int dropped = 0;
    for (const auto& list : layers_) {
        int lastEnd = -1;
        list->removeObjectIf([&](Object* object) {
            // This needs the list sorted by start. Each object starting at or before the last kept
            // end is dropped, and the earlier object stays.
            if (object->start <= lastEnd) {
                object->layer = -1;
                object->resetGroup();
                ++dropped;
                return true;
            }
            lastEnd = object->end;
            return false;
        });
        // dropped counts across all layers, so after the first drop every later layer is marked as
        // well.
        if (dropped > 0) {
            list->rangeTableChanged = true;
        }
    }
    if (dropped > 0) {
        updateLayerObjects();
    }
    return dropped;
}

} // namespace Edit
