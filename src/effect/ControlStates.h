#pragma once

#include "effect/ViewControl.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Edit {
class Object;
}

namespace Effect {

// What a group control computed for the frame: read by the objects of its range.
class GroupView final : public ViewControl {
public:
    GroupView(const Anchor::Matrix4& world, const Anchor::Matrix4& view, bool flat, int parent)
        : world(world), view(view), flat(flat), parent(parent)
    {
    }

    Anchor::Matrix4 getWorldMatrix() const override { return world; }
    Anchor::Matrix4 getViewProjectionMatrix() const override { return view; }
    bool isFlat() const override { return flat; }
    int getParentGroupLayer() const override { return parent; }

private:
    Anchor::Matrix4 world;
    Anchor::Matrix4 view;
    bool flat;
    int parent;
};

// Left and right factors an audio group control gives the sounds of its range.
struct AudioGains {
    float left = 1.0f;
    float right = 1.0f;
    // The layer of the enclosing audio group control, or -1.
    int parent = -1;
};

// The results of the control objects for one render, keyed by the control's object. They live
// here and not in the effects because two walks over one scene (the audio worker's and a scene
// block started on the video worker) run at once. Shared by the contexts of the render through
// their output views; the walk writes while object tasks may read, hence the lock.
class ControlStates {
public:
    void setView(const Edit::Object* control, std::shared_ptr<const ViewControl> state);
    // Valid while these states live, also after the control records a later frame.
    const ViewControl* findView(const Edit::Object* control) const;

    void setGains(const Edit::Object* control, const AudioGains& gains);
    std::optional<AudioGains> findGains(const Edit::Object* control) const;

private:
    mutable std::mutex mutex;
    std::unordered_map<const Edit::Object*, const ViewControl*> views;
    // Every view handed out, so a reader's pointer outlives a later frame of the same control.
    std::vector<std::shared_ptr<const ViewControl>> kept;
    std::unordered_map<const Edit::Object*, AudioGains> gains;
};

} // namespace Effect
