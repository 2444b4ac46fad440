#pragma once

#include "edit/Layer.h"

#include <functional>
#include <memory>
#include <vector>

namespace Edit {

class Object;

// One layer of a scene: its objects sorted by start frame (after normalisation), the flags that
// defer sorting and table building to the end of an edit scope, and the layer's attributes. The
// objects of one layer never overlap, so their end frames ascend too and lookups bisect.
class LayerObjectList {
public:
    struct RangeEntry {
        int start;
        int end;
        // Layers below this one that the object controls.
        int reach;
    };

    explicit LayerObjectList(int index);

    // The object whose [start, end] holds the frame, or the empty pointer.
    const std::shared_ptr<Object>& getObject(int frame) const;
    // Among the objects overlapping [a, b], the one whose start or end is nearest (a + b) / 2.
    const std::shared_ptr<Object>& getNearestObject(int a, int b) const;
    // First position whose end frame >= frame.
    size_t lowerBoundEndFrame(int frame) const;
    // First position whose start frame > frame.
    size_t upperBoundStartFrame(int frame) const;

    void removeObjectIf(const std::function<bool(Object*)>& predicate);
    void removeObject(const Object* object);
    // Fresh attributes with the same index; the old record gets index -1.
    std::shared_ptr<Layer> resetLayer();

    std::vector<std::shared_ptr<Object>> objects;
    bool needsSort = false;
    bool needsReindex = false;
    bool rangeTableChanged = false;
    std::shared_ptr<Layer> layer;
    std::vector<RangeEntry> rangeTable;
};

// Stands for every layer index out of range: no objects, visible, unlocked, index -1.
const LayerObjectList& getEmptyLayer();
// What every lookup that finds nothing returns.
const std::shared_ptr<Object>& getEmptyObject();

} // namespace Edit
