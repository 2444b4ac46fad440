#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Edit {

class Object;
class Scene;

// The members of one object group. Membership is two-sided: a member's group field holds the
// group and the set holds the member; Object::resetGroup keeps both sides in step. A group lives
// as long as a member or an undo record holds it. UI thread, inside edit scopes.
class Group {
public:
    struct PointerHash {
        size_t operator()(const Object* object) const;
    };
    using Members = std::unordered_set<Object*, PointerHash>;

    // Makes the object a member, leaving any group it had.
    static void join(const std::shared_ptr<Group>& group, Object& object);

    const Members& getMembers() const { return members_; }
    // The members placed in this scene, as its layers hold them.
    std::vector<std::shared_ptr<Object>> getObjectList(const Scene& scene) const;

private:
    friend class Object;
    Members members_;
};

// The group numbers of one file: handed out from 1 in the order the writer first meets each
// group, and turned back into shared groups by the reader.
class GroupNumberMap {
public:
    // 0 for no group.
    int getNumber(const Group* group);
    // The group of a number (> 0), created on its first use.
    std::shared_ptr<Group> getGroup(int number);

private:
    std::unordered_map<const Group*, int> numbers_;
    std::unordered_map<int, std::shared_ptr<Group>> groups_;
};

} // namespace Edit
