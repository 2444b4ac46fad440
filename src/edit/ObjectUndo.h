#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Edit {

class Group;
class Object;
class UpdateSection;

// The snapshots an undo item takes of an object, one class per aspect a command changes. Each
// captures, tests before against after (dropping what did not change) and restores into the
// scope's scene, setting the refreshes the restore needs. UI thread inside edit scopes.

// Layer, frames and, while their number is unchanged, the middle points.
struct ObjectUndoUpdate {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoUpdate& before, ObjectUndoUpdate& after);

    int layer = -1;
    int start = 0;
    int end = 0;
    std::optional<std::vector<int>> points;
};

// Whether the object is placed, and on which layer; -1 for not placed.
struct ObjectUndoCreateDelete {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoCreateDelete& before, ObjectUndoCreateDelete& after);

    int layer = -1;
};

struct ObjectUndoSection {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoSection& before, ObjectUndoSection& after);

    std::vector<int> points;
};

struct ObjectUndoGroup {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoGroup& before, ObjectUndoGroup& after);

    std::shared_ptr<Group> group;
};

// The chain as shared effects: undo puts the very same effect instances back.
struct ObjectUndoEffect {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoEffect& before, ObjectUndoEffect& after);

    std::vector<std::shared_ptr<Effect::EffectBase>> effects;
};

struct ObjectUndoFlag {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoFlag& before, ObjectUndoFlag& after);

    bool clipping = false;
    bool camera = true;
};

// The number of layers the first effect controls; empty when the chain has no layer range.
struct ObjectUndoLayerRange {
    void capture(const Object& object);
    void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool isChanged(ObjectUndoLayerRange& before, ObjectUndoLayerRange& after);

    std::optional<int> range;
};

} // namespace Edit
