#pragma once

#include <memory>
#include <vector>

namespace Edit {

class Object;
class Scene;

// The selected objects of a scene, in selection order. Each member's selected flag mirrors its
// membership; these operations keep both in step. UI thread.
class Selection {
public:
    void clear();
    // Skips an object that is already selected (remembered as such) or on a locked layer.
    void addObject(const std::shared_ptr<Object>& object, const Scene& scene);
    // The object's whole group as seen in this scene; false when the object is already selected
    // (then remembered as such).
    bool addObjectWithGroup(const std::shared_ptr<Object>& object, const Scene& scene);

    std::vector<std::shared_ptr<Object>> objects;
    // Set when an add met an object that was already selected.
    const Object* alreadySelected = nullptr;
    bool rangeObjectSelected = false;
    int highestLayer = 0;
};

} // namespace Edit
