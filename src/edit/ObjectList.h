#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace Edit {

class Object;
class Scene;

// The extent of an object list: its layers, frames and, per layer in the order first met, the
// span its objects occupy there.
struct ObjectListRange {
    struct Span {
        int layer;
        int start;
        int end;
    };

    int minLayer = 0;
    int maxLayer = 0;
    int minStart = 0;
    int maxEnd = 0;
    std::vector<Span> spans;
};

// Copies of timeline objects kept off the timeline: the object clipboard, a duplicate's
// temporary list, an alias's objects. Each copy keeps its source's layer, frames, points, flags
// and group, and owns a fresh effect chain. UI thread.
class ObjectList {
public:
    // Appends a copy of the object.
    static void copyObject(std::vector<std::shared_ptr<Object>>& list, const Object& source);
    void copyObject(const Object& source) { copyObject(objects, source); }

    void clear()
    {
        objects.clear();
        range = {};
    }
    bool empty() const { return objects.empty(); }
    ObjectListRange& updateRange();

    // Whether the list fits the scene shifted by the offsets; a busy layer moves the layer offset
    // down by one for the next try.
    bool canPlaceAt(const Scene& scene, int frameOffset, int& layerOffset) const;

    std::vector<std::shared_ptr<Object>> objects;
    ObjectListRange range;
};

ObjectListRange getObjectListRange(const std::vector<std::shared_ptr<Object>>& objects);

// The last object of the layer that starts at or before the frame, or null.
const Object* findLastObjectStartingBefore(const Scene& scene, int layer, long long frame);

} // namespace Edit
