#pragma once

#include "edit/EffectManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace System {
class IniFile;
}

namespace Edit {

class Group;
class Scene;

// One timeline object: its frames, sections, flags, group and (through EffectManager) its effect
// chain. Shared by the layer, the selection, undo records and render tasks, so it outlives its
// layer with the layer index -1. Written on the UI thread inside edit scopes.
class Object : public EffectManager, public std::enable_shared_from_this<Object> {
public:
    Object();
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int getSectionCount() const { return static_cast<int>(points.size()) + 1; }
    // Length of section i as the section operations measure it: the last section runs to the
    // end frame, and an object without points is one section of end - start frames.
    int getSectionLength(int index) const;
    // The frame where section i starts.
    int getSectionStart(int index) const;
    // The section holding the frame; a frame on a point belongs to the later section.
    int getSectionIndex(int frame) const;
    bool contains(int frame) const { return start <= frame && frame <= end; }

    // Leaves the group, if any.
    void resetGroup();

    // Whether the section holding the frame, or a later one, is longer than one frame.
    bool canCreateSection(int frame) const;
    // At least one frame after its section's start and before the section's end.
    bool isInsideSection(int frame) const;
    // A new point in the first section from the frame's on that is longer than one frame; the
    // number items get their key value there from `recorded` or their default.
    void addSection(int frame, const RecordedValues* recorded);
    // Removes point k - 1 for 1 <= k <= points and the matching key values.
    void deleteSection(int k);
    // Fills two objects made by the caller with the parts before and from frame a.
    bool split(int a, Object& first, Object& second, Scene* scene) const;
    // Extends `previous`, which ends right before this object on its layer, over this object.
    bool joinChain(Object& previous) const;

    // Reads the effect sections "<objectSection>.0", ".1", ... into the chain; throws "no effect
    // defined." when there is none. Effects past the object's key value budget are dropped and
    // logged (EffectLoadBudget); returns how many. Alias files use it too.
    int loadEffectIniFile(const System::IniFile& file, const std::string& objectSection);

    // "start,point frames...,end" as the project file stores it.
    std::string getFrameText() const;
    static std::string getEffectSectionName(const std::string& objectSection, int index);

    // Unique in the process, never 0, given at construction: a copy, a split piece or a pasted
    // object is a new object with a new id; undo and redo restore the same object, id and all.
    // Not saved: scripts and plug-ins use it to tell objects apart within one session.
    const uint64_t id;
    std::shared_ptr<Group> group;
    int start = 0;
    // Inclusive.
    int end = 0;
    // Inner section boundaries as offsets from start, strictly increasing, inside (0, end - start).
    std::vector<int> points;
    // -1 when the object is in no layer.
    int layer = -1;
    bool clipping = false;
    // The object takes part in camera control.
    bool camera = true;
    // Mirrors membership in the scene's selection.
    bool selected = false;
};

} // namespace Edit
