/*
 * Tests the scene's per-layer object lists and the operations on an object's sections: lookups by
 * layer and frame, adding and deleting section points, scaling and resizing lengths next to a
 * following object, splitting, moving and clearing layers, and filtering frame lookups by media
 * kind. The fixture helper creates a blur object and then refreshes the layer lists, because layer
 * lookups read those lists. The table-driven tests build a local scene for each case, so no case
 * sees another case's objects.
 */
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace EditTest;
using Edit::Object;
using Edit::Scene;

namespace {

class LayerObjectTest : public testing::Test {
protected:
    // Points are offsets from the start. For example, add(0, 10, 20, {2}) places a section
    // boundary at frame 12. The layer lists are rebuilt after the sections are added, so getLayer
    // sees the finished object.
    std::shared_ptr<Object> add(int layer, int start, int end, std::vector<int> points = {})
    {
        auto object = scene.createObject(blurName, layer, start, end);
        for (const int point : points) {
            object->addSection(start + point, nullptr);
        }
        scene.updateLayerObjects();
        return object;
    }

    // Declared before the scene, so C++ member order constructs it first and destroys it last,
    // around every object the scene holds.
    TestLookup lookup;
    Scene scene{0, 0};
};

TEST_F(LayerObjectTest, LookupsOutsideTheScenesFindNothing)
{
    add(1, 10, 20);
    // An out-of-range layer still returns an entry: a placeholder with index -1 and no objects, so
    // callers need no null check.
    EXPECT_EQ(scene.getLayer(-1).layer->index, -1);
    EXPECT_EQ(scene.getLayer(50).objects.size(), 0u);
    // The object spans frames 10 to 20 inclusive. Frame 20 finds it and frame 21 does not.
    EXPECT_FALSE(scene.getLayer(1).getObject(21));
    EXPECT_TRUE(scene.getLayer(1).getObject(20));
    EXPECT_EQ(scene.getLastLayer(), 1);
    EXPECT_EQ(scene.getLastFrame(), 20);
}

TEST_F(LayerObjectTest, SectionIndexesAndPoints)
{
    const auto object = add(0, 0, 10, {2, 5});
    EXPECT_EQ(object->points, (std::vector<int>{2, 5}));
    // With points 2 and 5 the sections are 0–1, 2–4 and 5–10. Frame 2 opens section 1, and the end
    // frame 10 falls in the last section, 2.
    EXPECT_EQ(object->getSectionIndex(0), 0);
    EXPECT_EQ(object->getSectionIndex(2), 1);
    EXPECT_EQ(object->getSectionIndex(10), 2);
    // One value per boundary: start, both points, end.
    EXPECT_EQ(static_cast<Blur&>(*object->effects[0]).value.getValueCount(), 4);
    // Neither call changes the points: section 0 has no point before it to remove, and there is no
    // section 3.
    object->deleteSection(0);
    object->deleteSection(3);
    EXPECT_EQ(object->points.size(), 2u);
    // Deleting section 1 removes its opening point, 2, so sections 1 and 0 merge. One key value
    // goes with it, leaving three.
    object->deleteSection(1);
    EXPECT_EQ(object->points, (std::vector<int>{5}));
    EXPECT_EQ(static_cast<Blur&>(*object->effects[0]).value.getValueCount(), 3);
}

TEST_F(LayerObjectTest, AddSectionSkipsOneFrameSections)
{
    // The object spans 0 to 3 with points 1 and 2, so a split at frame 0 would leave a one-frame
    // section and is skipped.
    const auto object = add(0, 0, 3, {1, 2});
    object->addSection(0, nullptr);
    EXPECT_EQ(object->points, (std::vector<int>{1, 2}));
    EXPECT_FALSE(object->canCreateSection(0));
    // On the longer object the request at frame 0 is carried out, and the points end up at 1 and
    // 2.
    const auto longer = add(1, 0, 10, {1});
    longer->addSection(0, nullptr);
    EXPECT_EQ(longer->points, (std::vector<int>{1, 2}));
}

TEST_F(LayerObjectTest, LengthChangesNeverOverlapTheNextObject)
{
    struct Case {
        const char* what;
        int end;
        std::vector<int> points;
        int length;
        int expectedEnd;
        std::vector<int> expectedPoints;
    };
    // The next object on the layer starts at frame 100.
    const Case cases[] = {
        {"scaled up", 10, {2, 5}, 21, 20, {4, 10}},
        {"scaled down keeps the points apart", 10, {2, 5}, 3, 3, {1, 2}},
        {"clamped before the neighbour", 10, {}, 500, 99, {}},
        {"refused when the points would reach the neighbour", 10, {2, 5, 8}, 3, 3, {1, 2, 3}},
    };
    // Each case has a neighbour at 100 to 120 on the same layer. Scaling end 10 to length 21 gives
    // end 20 and moves points 2 and 5 to 4 and 10. Length 500 stops at 99, one frame before the
    // neighbour. Length 3 with points 2 and 5 ends at 3, because the points must stay apart at 1
    // and 2.
    for (const Case& c : cases) {
        Scene local{0, 0};
        auto object = local.addObject(0, 0, c.end);
        object->points = c.points;
        local.addObject(0, 100, 120);
        local.updateLayerObjects();
        // The neighbour's start is changed directly in the built layer list, after
        // updateLayerObjects, so the scaling call sees the new start.
        if (std::string(c.what).starts_with("refused")) {
            // Three points forced apart need frame 4 at least; let the neighbour start there.
            local.getLayer(0).objects[1]->start = 4;
        }
        local.scaleObjectLength(*object, c.length);
        // In the refused case the whole change is dropped, so end and points are compared with
        // their inputs and not with the table's expected values.
        if (std::string(c.what).starts_with("refused")) {
            EXPECT_EQ(object->end, c.end) << c.what;
            EXPECT_EQ(object->points, c.points) << c.what;
            continue;
        }
        EXPECT_EQ(object->end, c.expectedEnd) << c.what;
        EXPECT_EQ(object->points, c.expectedPoints) << c.what;
    }
}

TEST_F(LayerObjectTest, ObjectAndSectionLengths)
{
    const auto object = add(0, 10, 20);
    add(0, 30, 40);
    // Length 1 leaves a single frame, 10 to 10.
    scene.setObjectLength(*object, 1, false);
    EXPECT_EQ(object->end, 10);
    // Length 100 is clamped to end at 29, one frame before the neighbour that starts at 30.
    scene.setObjectLength(*object, 100, false);
    EXPECT_EQ(object->end, 29);
    // With the flag set, the start moves and the end stays. A length of 5 ending at 29 starts at
    // 29 - 5 + 1 = 25.
    scene.setObjectLength(*object, 5, true);
    EXPECT_EQ(object->start, 25);

    const auto sections = add(1, 0, 20, {5, 10});
    add(1, 25, 30);
    scene.setSectionLength(*sections, 0, 20);
    // The end may move by 4 frames only; the points follow by the same amount.
    EXPECT_EQ(sections->end, 24);
    EXPECT_EQ(sections->points, (std::vector<int>{9, 14}));
    // Section 1 runs from 9 to 13. A length of 0 is raised to one frame, so the next point becomes
    // 10.
    scene.setSectionLength(*sections, 1, 0);
    EXPECT_EQ(sections->points, (std::vector<int>{9, 10}));
}

TEST_F(LayerObjectTest, SplitGivesTwoPiecesWithMatchingValues)
{
    const auto object = add(0, 0, 20, {10});
    auto& value = static_cast<Blur&>(*object->effects[0]).value;
    // The key values rise linearly across the boundaries, 0, 10 and 20, so a value interpolated at
    // frame 5 is 5.
    value.setValue(0, 0);
    value.setValue(10, 1);
    value.setValue(20, 2);
    Object first;
    Object second;
    // Splitting at the start frame would leave an empty first piece, so it is refused.
    EXPECT_FALSE(object->split(0, first, second, &scene));
    // The first piece is 0 to 4 and the second is 5 to 20. The point at frame 10 is kept as offset
    // 5 from the new start. The second piece's first key is interpolated (5) and its last is
    // unchanged (20).
    ASSERT_TRUE(object->split(5, first, second, &scene));
    EXPECT_EQ(first.end, 4);
    EXPECT_TRUE(first.points.empty());
    EXPECT_EQ(second.start, 5);
    EXPECT_EQ(second.points, (std::vector<int>{5}));
    const auto& left = static_cast<Blur&>(*first.effects[0]).value;
    const auto& right = static_cast<Blur&>(*second.effects[0]).value;
    EXPECT_EQ(left.getValueCount(), 2);
    EXPECT_EQ(right.getValueCount(), 3);
    EXPECT_DOUBLE_EQ(right.getKeyValue(0), 5.0);
    EXPECT_DOUBLE_EQ(right.getKeyValue(2), 20.0);

    Object endFirst;
    Object endSecond;
    // Splitting at the last frame is allowed and leaves a one-frame second piece, 20 to 20.
    ASSERT_TRUE(object->split(20, endFirst, endSecond, &scene));
    EXPECT_EQ(endFirst.end, 19);
    EXPECT_EQ(endSecond.start, 20);
    EXPECT_EQ(endSecond.end, 20);
}

TEST_F(LayerObjectTest, LayerMovesRenumberTheirObjects)
{
    for (int layer = 0; layer <= 5; ++layer) {
        add(layer, 0, 9);
    }
    scene.getLayer(2).layer->name = L"二";
    const auto onThree = scene.getLayer(3).objects[0];
    // Moving layer 3 to 1 shifts the old layers 1 and 2 down by one. Their names and their
    // objects' layer fields follow: the name of old layer 2 is now on layer 3, and the index
    // matches the new position.
    ASSERT_TRUE(scene.moveLayer(3, 1));
    EXPECT_EQ(onThree->layer, 1);
    EXPECT_EQ(scene.getLayer(3).objects[0]->layer, 3);
    EXPECT_EQ(scene.getLayer(3).layer->name, L"二");
    EXPECT_EQ(scene.getLayer(3).layer->index, 3);

    const auto cleared = scene.getLayer(2).objects[0];
    const auto movedUp = scene.getLayer(3).objects[0];
    // Clearing layer 2 detaches its object (layer -1) and moves every layer below it up by one, so
    // the last layer, 5, is left empty and unnamed.
    scene.clearLayer(2);
    scene.updateLayerObjects();
    EXPECT_EQ(cleared->layer, -1);
    EXPECT_EQ(movedUp->layer, 2);
    EXPECT_TRUE(scene.getLayer(5).objects.empty());
    EXPECT_TRUE(scene.getLayer(5).layer->name.empty());
    // Moving a layer onto itself changes nothing and returns false.
    EXPECT_FALSE(scene.moveLayer(0, 0));
    EXPECT_THROW(scene.ensureLayer(Scene::maxLayer + 1), std::exception);
}

// Each input kind is checked against the request values listed for it. A lookup at frame 5 inside
// the object's 0–10 span finds the object only when the row says so. On a hidden layer the lookup
// finds nothing, even with request 0, which finds a visible video object.
TEST_F(LayerObjectTest, MediaRequestsSeeTheObjectsTheyFit)
{
    struct Case {
        const wchar_t* input;
        int request;
        bool seen;
    };
    const Case cases[] = {
        {videoInputName, 0, true},  {videoInputName, 1, true},  {videoInputName, 2, false}, {videoInputName, 3, true},
        {videoInputName, 4, false}, {audioInputName, 1, false}, {audioInputName, 3, true},  {movieInputName, 1, true},
        {movieInputName, 2, true},  {movieInputName, 4, false},
    };
    for (const Case& c : cases) {
        Scene local{0, 0};
        local.createObject(c.input, 0, 0, 10);
        local.updateLayerObjects();
        EXPECT_EQ(static_cast<bool>(local.findObjectAtFrame(0, 5, c.request)), c.seen) << c.request << " " << c.input;
    }
    Scene hidden{0, 0};
    hidden.createObject(videoInputName, 0, 0, 10);
    hidden.updateLayerObjects();
    hidden.getLayer(0).layer->hidden = true;
    EXPECT_FALSE(hidden.findObjectAtFrame(0, 5, 0));
}

} // namespace
