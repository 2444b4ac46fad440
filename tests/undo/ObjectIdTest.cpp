/*
 * Checks that each object in the sample project carries a distinct nonzero id. It also checks that
 * a copy gets a fresh id above every existing one, and that undoing a delete or a split brings
 * back the original object's id.
 */
#include "edit/EditCommand.h"
#include "edit/ObjectList.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace UndoTest;

namespace {

using ObjectIdTest = UndoFixture;

TEST_F(ObjectIdTest, EveryObjectHasItsOwnIdAndCopiesGetNewOnes)
{
    std::set<uint64_t> ids;
    // These five layer and frame pairs find the five objects of the sample project: the grouped
    // image and sound on layers 0 and 1, the two filters on layer 2 at 0 and 120, and the lone
    // image on layer 3 at 200.
    for (const auto& [layer, frame] : {std::pair{0, 0}, {1, 10}, {2, 0}, {2, 120}, {3, 200}}) {
        const auto object = objectAt(layer, frame);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->id, 0u);
        ids.insert(object->id);
    }
    EXPECT_EQ(ids.size(), 5u);

    std::vector<std::shared_ptr<Edit::Object>> copies;
    Edit::ObjectList::copyObject(copies, *objectAt(3, 200));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(ids.contains(copies[0]->id));
    // The set is ordered, so its last element is the largest of the five ids, and the copy's id
    // must lie above it.
    EXPECT_GT(copies[0]->id, *ids.rbegin());
}

TEST_F(ObjectIdTest, UndoAndRedoKeepTheId)
{
    const auto object = objectAt(3, 200);
    const uint64_t id = object->id;
    select({object});
    Edit::EditCommand::deleteObject();
    EXPECT_EQ(objectAt(3, 200), nullptr);
    undo().undo();
    ASSERT_NE(objectAt(3, 200), nullptr);
    EXPECT_EQ(objectAt(3, 200)->id, id);

    // A split makes two new objects; undoing it brings the original back with its id.
    select({objectAt(3, 200)});
    // Splitting the 200..259 object at 230 leaves one part that frame 200 finds and another part
    // that frame 240 finds.
    Edit::EditCommand::splitObject(230);
    const auto left = objectAt(3, 200);
    const auto right = objectAt(3, 240);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left->id, right->id);
    undo().undo();
    // After the undo, both frames fall inside the single restored 200..259 object, so both lookups
    // report the original id.
    EXPECT_EQ(objectAt(3, 200)->id, id);
    EXPECT_EQ(objectAt(3, 240)->id, id);
}

} // namespace
