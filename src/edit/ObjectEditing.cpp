/*
 * Places objects on per-layer lists and changes their frames without letting them run into
 * neighbours on the same layer. Each edit sets flags on the affected layer list (needsSort,
 * needsReindex, rangeTableChanged) instead of reordering the list at once. Neighbour lookups go
 * through the list's lowerBoundEndFrame and upperBoundStartFrame, and getEndLimit builds on them
 * to bound every length change that moves an end later. createObject adds the object first and
 * takes it off the timeline again if setting up its effect throws.
 */
#include "edit/LayerObjectManager.h"

#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "system/Exception.h"

#include <algorithm>

// The object primitives of LayerObjectManager: placing objects and changing their lengths.
namespace Edit {

// Creates the layer if needed and appends without any overlap check. The layer is flagged for
// sorting and a range-table rebuild, so its order is stale until those flags are handled.
std::shared_ptr<Object> LayerObjectManager::addObject(int layer, int start, int end)
{
    ensureLayer(layer);
    auto object = std::make_shared<Object>();
    object->layer = layer;
    object->start = start;
    object->end = end;
    LayerObjectList& list = *layers_[layer];
    list.objects.push_back(object);
    list.needsSort = true;
    list.rangeTableChanged = true;
    return object;
}

// The object is on its layer before the effect lookup, so a failed lookup or setup must detach it
// before the exception leaves.
std::shared_ptr<Object> LayerObjectManager::createObject(std::wstring_view effectName, int layer, int start, int end)
{
    std::shared_ptr<Object> object = addObject(layer, start, end);
    try {
        const Effect::EffectBase& define = EffectLookup::find(effectName);
        const auto effect = object->setEffectByDefine(define);
        effect->setItemData(define);
        // Every effect in the chain, not only the one just set, gets one value set per section of
        // the object.
        for (const auto& entry : object->effects) {
            EffectManager::resizeSectionValues(*entry, object->getSectionCount());
        }
    } catch (const System::Exception&) {
        detachObject(*object);
        throw;
    } catch (const std::exception& e) {
        detachObject(*object);
        throw System::Exception::fromMessage("Edit::LayerObjectManager::createObject", e.what());
    }
    // The flag is raised only when the effect just set gives the object a layer range.
    if (object->hasLayerRange) {
        layers_[layer]->rangeTableChanged = true;
    }
    return object;
}

// The old list keeps its entry and is only flagged for reindexing. An object with an out-of-range
// layer, such as -1 after detachObject, touches no old list.
void LayerObjectManager::moveObjectToLayer(const std::shared_ptr<Object>& object, int layer)
{
    ensureLayer(layer);
    if (object->layer >= 0 && object->layer < getLayerCount()) {
        LayerObjectList& old = *layers_[object->layer];
        old.needsReindex = true;
        old.rangeTableChanged |= object->hasLayerRange;
    }
    object->layer = layer;
    LayerObjectList& list = *layers_[layer];
    list.objects.push_back(object);
    list.needsSort = true;
    list.rangeTableChanged |= object->hasLayerRange;
}

// Layer -1 marks the object as off the timeline. A second call finds no valid layer and only sets
// -1 again.
void LayerObjectManager::detachObject(Object& object)
{
    if (object.layer >= 0 && object.layer < getLayerCount()) {
        LayerObjectList& list = *layers_[object.layer];
        list.removeObject(&object);
        list.rangeTableChanged = true;
    }
    object.layer = -1;
}

// Callers pass `resorted` true when the start or the point layout may have changed. Objects off
// the timeline are ignored.
void LayerObjectManager::markChanged(const Object& object, bool resorted)
{
    if (object.layer < 0 || object.layer >= getLayerCount()) {
        return;
    }
    LayerObjectList& list = *layers_[object.layer];
    list.needsSort |= resorted;
    list.rangeTableChanged |= object.hasLayerRange;
}

const Object* LayerObjectManager::findNextObject(const Object& object) const
{
    const LayerObjectList& list = getLayer(object.layer);
    // Searching for end + 1 skips objects that end at or before this one. The result can be the
    // object itself, which getEndLimit filters out.
    const size_t index = list.lowerBoundEndFrame(object.end + 1);
    return index < list.objects.size() ? list.objects[index].get() : nullptr;
}

const Object* LayerObjectManager::findPreviousObject(const Object& object) const
{
    const LayerObjectList& list = getLayer(object.layer);
    // The index counts objects starting at or before start - 1, so index - 1 is the last object
    // that starts before this one.
    const size_t index = list.upperBoundStartFrame(object.start - 1);
    return index > 0 ? list.objects[index - 1].get() : nullptr;
}

int LayerObjectManager::getEndLimit(const Object& object) const
{
    const Object* next = findNextObject(object);
    // Example: if the next object starts at 50, the limit is 49; with no other object after it,
    // the limit is maxFrame.
    return next && next != &object ? next->start - 1 : maxFrame;
}

void LayerObjectManager::setObjectLength(Object& object, int length, bool fromEnd)
{
    // Objects with middle points are left unchanged here; scaleObjectLength and setSectionLength
    // handle them.
    if (!object.points.empty()) {
        return;
    }
    // A length of 1 or less gives a single-frame object (span 0). For example, length 5 gives span
    // 4.
    const int span = length >= 2 ? std::min(length - 1, maxFrame) : 0;
    if (!fromEnd) {
        // The sum is computed in 64 bits so that start + span cannot overflow before the maxFrame
        // clamp. Example: start 10, length 5 gives an end of 14.
        int newEnd = static_cast<int>(std::min<long long>(static_cast<long long>(object.start) + span, maxFrame));
        if (newEnd > object.end) {
            // Only growth is bounded by the next object, and the bound never pulls the end below
            // where it already was. Shrinking is not checked.
            newEnd = std::max(std::min(newEnd, getEndLimit(object)), object.end);
        }
        object.end = newEnd;
        markChanged(object, false);
        return;
    }
    // Example: end 20, length 5 gives a start of 16. If the previous object ends at 17, the start
    // becomes 18, but never later than the current start.
    int newStart = std::max(object.end - span, 0);
    if (newStart < object.start) {
        const Object* previous = findPreviousObject(object);
        if (previous && previous != &object) {
            newStart = std::min(std::max(newStart, previous->end + 1), object.start);
        }
    }
    object.start = newStart;
    markChanged(object, true);
}

// Sets a new length and stretches the middle points by the same ratio, treating them as offsets
// from start. Example: start 0, end 9, points {3,6}, length 19 with room gives end 18, ratio 2 and
// points {6,12}.
void LayerObjectManager::scaleObjectLength(Object& object, int length)
{
    const int oldSpan = object.end - object.start;
    const int limit = getEndLimit(object);
    const long long wanted = static_cast<long long>(object.start) + std::max(length, 1) - 1;
    const int newEnd = static_cast<int>(std::min<long long>(wanted, limit));
    if (newEnd == object.end) {
        return;
    }
    const float ratio = static_cast<float>(newEnd - object.start) / static_cast<float>(std::max(oldSpan, 1));
    std::vector<int> points;
    points.reserve(object.points.size());
    for (const int point : object.points) {
        const int scaled = static_cast<int>(static_cast<float>(point) * ratio);
        // Each point is at least 1 and at least one past the one before, so no section collapses.
        // Example: points {1,2} at ratio 0.3 both scale to 0 and become {1,2}.
        points.push_back(std::max(scaled, points.empty() ? 1 : points.back() + 1));
    }
    const long long end = points.empty() ? newEnd : std::max<long long>(object.start + points.back() + 1LL, newEnd);
    // Forcing the points apart may push the end past the next object: refuse rather than overlap.
    if (end > limit) {
        return;
    }
    object.points = std::move(points);
    object.end = static_cast<int>(end);
    markChanged(object, true);
}

// Changes one section by moving its closing point, every later point and the end by the same
// shift. Out-of-range sections are ignored.
void LayerObjectManager::setSectionLength(Object& object, int section, int length)
{
    if (section < 0 || section >= object.getSectionCount()) {
        return;
    }
    const int current = object.getSectionLength(section);
    // Sections between points keep at least one frame; the only section of an object may be 0.
    const int minimum = object.points.empty() ? 0 : 1;
    const long long delta = static_cast<long long>(std::max(length, minimum)) - current;
    const long long newEnd = std::min<long long>(static_cast<long long>(object.end) + delta, getEndLimit(object));
    // The end may not fall more than current - minimum frames. Example: current 5, minimum 1 and
    // length 0 give a shift of -4. With length 8 and room after, the shift is +3.
    const int shift = static_cast<int>(std::max<long long>(newEnd, object.end - (current - minimum)) - object.end);
    if (shift == 0) {
        return;
    }
    for (size_t i = section; i < object.points.size(); ++i) {
        object.points[i] += shift;
    }
    object.end += shift;
    markChanged(object, true);
}

} // namespace Edit
