/*
 * Tracks the members of object groups and numbers groups for files. join detaches the object from
 * its old group before adding it to the new one. getObjectList turns raw member pointers back into
 * the scene's shared pointers by looking each member up at its start frame. GroupNumberMap gives
 * each group a number when writing and rebuilds shared groups from those numbers when reading.
 */
#include "edit/Group.h"

#include "edit/Object.h"
#include "edit/Scene.h"

#include <cstdint>

namespace Edit {

size_t Group::PointerHash::operator()(const Object* object) const
{
    // FNV-1a 64 over the pointer's bytes.
    uint64_t hash = 0xcbf29ce484222325ull;
    // The address is fed in low byte first, one byte per round.
    auto bits = reinterpret_cast<uintptr_t>(object);
    for (size_t i = 0; i < sizeof(bits); ++i) {
        hash ^= (bits >> (i * 8)) & 0xff;
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

void Group::join(const std::shared_ptr<Group>& group, Object& object)
{
    // Leaving the old group first keeps the object in one member set at most. A null group leaves
    // it ungrouped.
    object.resetGroup();
    if (!group) {
        return;
    }
    group->members_.insert(&object);
    object.group = group;
}

std::vector<std::shared_ptr<Object>> Group::getObjectList(const Scene& scene) const
{
    std::vector<std::shared_ptr<Object>> list;
    for (const Object* member : members_) {
        // Layer -1 marks an object already removed from its scene.
        if (member->layer == -1) {
            continue;
        }
        // A member of another scene is not at its place in this one.
        const auto& found = scene.getLayer(member->layer).getNearestObject(member->start, member->start);
        if (found.get() == member) {
            list.push_back(found);
        }
    }
    return list;
}

int GroupNumberMap::getNumber(const Group* group)
{
    if (!group) {
        return 0;
    }
    // An existing group keeps its number. A new one gets the count before insertion plus one, so
    // the first group met is 1 and the second is 2.
    const auto [entry, added] = numbers_.try_emplace(group, static_cast<int>(numbers_.size()) + 1);
    return entry->second;
}

std::shared_ptr<Group> GroupNumberMap::getGroup(int number)
{
    // operator[] inserts an empty pointer on first use, so every later call with the same number
    // returns the same group.
    auto& group = groups_[number];
    if (!group) {
        group = std::make_shared<Group>();
    }
    return group;
}

} // namespace Edit
