/*
 * Tests the anchors that a position filter and an output effect publish into the fixture's
 * half-size preview, and the key values that drags, a double click and snapping write back. Each
 * test adds an object, sets focus and renders one frame into the shared list. It then hands the
 * list to the control with show and finds anchors by kind. A later render into the same list needs
 * list.clear first. Every drag is one press, two moves and one release through the fixture.
 */
#include "anchor/AnchorFixture.h"

#include <cmath>

using namespace AnchorTest;
using Anchor::AnchorItem;

namespace {

class AnchorEffectTest : public AnchorFixture {};

// Screen x of a scene x with the preview at half size.
float screenX(float sceneX)
{
    // The preview rect is 960 wide, so scene x 0 sits at 480; scene 100 gives 530 and scene 300
    // gives 630.
    return 480.0f + sceneX / 2.0f;
}

TEST_F(AnchorEffectTest, AMovingPositionShowsItsSectionAnchorsPathAndCentreMark)
{
    auto filter = std::make_shared<PointFilter>();
    setTrack(filter->x, L"直線移動", {0.0, 100.0, 300.0});
    setTrack(filter->y, L"直線移動", {0.0, 0.0, 0.0});
    // The object's boundary at frame 30 splits the keys 0, 100 and 300 into two sections; frame 15
    // is halfway through the first, so the current position is x 50.
    const auto object = addObject(0, 0, 60, filter, {30});
    focus(object);
    render(object, 15);
    show();

    const auto points = find(AnchorItem::KindFilterPoint);
    // One all-sections anchor at the current position comes first, then one section anchor per key
    // value, three here.
    ASSERT_EQ(points.size(), 4u);
    // The current position: picked, never drawn.
    EXPECT_EQ(points[0]->id, AnchorItem::allSectionsId);
    EXPECT_TRUE(points[0]->flags.test(AnchorItem::Flag::specialDraw));
    EXPECT_FLOAT_EQ(points[0]->center.x, screenX(50.0f));
    const float keys[3] = {0.0f, 100.0f, 300.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i + 1]->id, i);
        EXPECT_TRUE(points[i + 1]->flags.test(AnchorItem::Flag::section));
        EXPECT_FLOAT_EQ(points[i + 1]->center.x, screenX(keys[i]));
    }
    // A filter's centre mark has the anchor colour.
    const auto marks = find(AnchorItem::KindColorMark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FLOAT_EQ(marks[0]->center.x, screenX(50.0f));

    const auto paths = find(AnchorItem::KindPath);
    ASSERT_EQ(paths.size(), 1u);
    // Each key's screen x has to appear among the path's vertices to within 0.001 pixel.
    for (float key : keys) {
        const auto& vertices = paths[0]->screenVertices;
        const bool onPath = std::any_of(vertices.begin(), vertices.end(),
                                        [&](const Anchor::Float2& v) { return std::fabs(v.x - screenX(key)) < 1e-3; });
        EXPECT_TRUE(onPath) << key;
    }
    // 64 samples, a dot on every fourth.
    EXPECT_EQ(find(AnchorItem::KindPathDot).size(), 17u);

    // Another object's filter shows nothing; a fixed position shows one drawn anchor.
    list.clear();
    focus(nullptr);
    render(object, 15);
    EXPECT_TRUE(list.empty());
    // A fixed track has a single key value, so no section anchors or path are added; its one
    // anchor is drawn normally, unlike the specialDraw current-position anchor above.
    setTrack(filter->x, L"移動無し", {40.0});
    setTrack(filter->y, L"移動無し", {0.0});
    focus(object);
    render(object, 15);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].flags.test(AnchorItem::Flag::specialDraw));
}

TEST_F(AnchorEffectTest, LockedEffectsAndLayersPublishNothing)
{
    auto output = std::make_shared<Output>();
    const auto object = addObject(0, 0, 60, output);
    output->locked = true;
    render(object, 0);
    EXPECT_TRUE(list.empty());
    // The effect lock is cleared before the layer lock is set, so each lock is checked on its own.
    output->locked = false;
    service.getCurrentScene()->getLayer(0).layer->locked = true;
    render(object, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(AnchorEffectTest, ADragChangesOnlyTheDraggedSectionAndIsOneUndoStep)
{
    auto filter = std::make_shared<PointFilter>();
    setTrack(filter->x, L"直線移動", {0.0, 100.0, 300.0});
    setTrack(filter->y, L"直線移動", {0.0, 0.0, 0.0});
    const auto object = addObject(0, 0, 60, filter, {30});
    focus(object);
    render(object, 15);
    show();
    const auto points = find(AnchorItem::KindFilterPoint);
    ASSERT_EQ(points.size(), 4u);

    // points[2] is section 1, the key at x 100. Ten preview pixels are 20 scene pixels, and the
    // track stores values in 0.1 steps, so x becomes (100 + 20) * 10 = 1200 and y becomes -10 * 10
    // = -100, with keys 0 and 2 untouched.
    drag(*points[2], 10, -5);
    EXPECT_EQ(filter->x.values, (std::vector<int>{0, 1200, 3000}));
    EXPECT_EQ(filter->y.values, (std::vector<int>{0, -100, 0}));
    // The drag moves twice before release, yet only one undo group opens and closes, and it
    // records the filter once.
    EXPECT_EQ(undo.begun, 1);
    EXPECT_EQ(undo.committed, 1);
    EXPECT_EQ(undoEffects, (std::vector<const Effect::EffectBase*>{filter.get()}));

    // The all-sections anchor moves every key value.
    drag(*points[0], 4, 0);
    // 4 preview pixels are 8 scene pixels, or 80 stored units, added to every key.
    EXPECT_EQ(filter->x.values, (std::vector<int>{80, 1280, 3080}));
    EXPECT_EQ(undo.begun, 2);
    EXPECT_EQ(undo.committed, 2);
}

TEST_F(AnchorEffectTest, ADoubleClickOnASectionAnchorMovesTheCursorWithoutADrag)
{
    auto filter = std::make_shared<PointFilter>();
    setTrack(filter->x, L"直線移動", {0.0, 100.0, 300.0});
    setTrack(filter->y, L"直線移動", {0.0, 0.0, 0.0});
    // The object runs from frame 10 to 70 with its boundary 30 frames in; frame 25 lies in the
    // first section, and entry [2] is the anchor for key 1.
    const auto object = addObject(0, 10, 70, filter, {30});
    focus(object);
    render(object, 25);
    show();
    auto* section = const_cast<AnchorItem*>(find(AnchorItem::KindFilterPoint)[2]);
    ASSERT_EQ(section->id, 1);
    control->updateHover(section);
    // This press, with its last argument true, moves the cursor to the key's frame, object start
    // 10 plus 30 = 40, and starts neither a drag nor an undo group.
    control->pressLeft(static_cast<int>(section->center.x), static_cast<int>(section->center.y), true);
    EXPECT_EQ(service.getCurrentScene()->editState.cursorFrame, 40);
    EXPECT_EQ(control->getDragState(), Anchor::AnchorControl::DragNone);
    EXPECT_EQ(undo.begun, 0);
}

TEST_F(AnchorEffectTest, CornerHandleStopsAtItsMinimumSize)
{
    auto output = std::make_shared<Output>();
    const auto object = addObject(0, 0, 60, output);
    focus(object);
    render(object, 0);
    show();
    const auto corners = find(AnchorItem::KindSquarePoint);
    ASSERT_EQ(corners.size(), 4u);
    const AnchorItem& corner = *corners[0];
    ASSERT_TRUE(corner.flags.test(AnchorItem::Flag::sizeHandle));

    // Dragged outward along the diagonal to twice the size: the opposite corner stays put.
    const int dx = static_cast<int>(std::lround(corner.screenVertices[0].x - 480.0f));
    const int dy = static_cast<int>(std::lround(corner.screenVertices[0].y - 270.0f));
    drag(corner, 2 * dx, 2 * dy);
    EXPECT_NEAR(output->size.getKeyValue(0), 200.0, 0.6);
    EXPECT_NEAR(std::fabs(output->x.getKeyValue(0)), 100.0, 1.0);
    EXPECT_NEAR(std::fabs(output->y.getKeyValue(0)), 50.0, 1.0);

    // Dragged back over the opposite corner: the floor, never a negative size.
    setTrack(output->size, L"移動無し", {100.0});
    setTrack(output->x, L"移動無し", {0.0});
    setTrack(output->y, L"移動無し", {0.0});
    list.clear();
    render(object, 0);
    show();
    // Three offsets back puts the corner one offset past the opposite corner, which would mean a
    // negative size.
    drag(*find(AnchorItem::KindSquarePoint)[0], -3 * dx, -3 * dy);
    // The floor is a diagonal of 16 over the 200 x 100 diagonal of about 223.6 at size 100, which
    // gives about 7.16.
    const double floor = 100.0 * 16.0 / std::hypot(200.0, 100.0);
    EXPECT_NEAR(output->size.getKeyValue(0), floor, 0.01);
}

TEST_F(AnchorEffectTest, SnappingWorksPerAxisWithinItsDistance)
{
    struct Case {
        const char* name;
        // The other object's position and the drag in preview pixels.
        float otherY;
        int dx;
        int dy;
        double x;
        double y;
    };
    // Both objects are 200 x 100, so the dragged right edge starts at 100 and the other's left
    // edge at 300 - 100 = 200. One preview pixel is two scene pixels, so 3 preview pixels off
    // snaps, while 12 (y in "x only") and 20 do not. y moves 3 preview pixels, 6 scene pixels, and
    // snaps to 10 only when the other object sits at y 10.
    const Case cases[] = {
        // Right edge 100 + 94 comes 6 scene pixels (3 preview pixels) from the other's left edge 200.
        {"x only", 30.0f, 47, 3, 100.0, 6.0},
        {"both", 10.0f, 47, 3, 100.0, 10.0},
        // 20 preview pixels short: no snapping.
        {"none", 30.0f, 30, 3, 60.0, 6.0},
    };
    // Only the two objects rendered in a case publish anchors, so objects left on lower layers
    // from earlier cases are never snap targets.
    int layer = 0;
    for (const Case& c : cases) {
        auto dragged = std::make_shared<Output>();
        auto other = std::make_shared<Output>();
        setTrack(other->x, L"移動無し", {300.0});
        setTrack(other->y, L"移動無し", {c.otherY});
        const auto a = addObject(layer++, 0, 60, dragged);
        const auto b = addObject(layer++, 0, 60, other);
        focus(a);
        list.clear();
        render(a, 10);
        render(b, 10);
        show();
        // The preview centre is the scene origin, inside the dragged object's outline, and the
        // anchor found there must belong to it and not to the other object.
        const AnchorItem* outline = control->findAnchorAt(480.0f, 270.0f);
        ASSERT_TRUE(outline) << c.name;
        ASSERT_EQ(outline->object, a) << c.name;
        drag(*outline, c.dx, c.dy);
        EXPECT_DOUBLE_EQ(dragged->x.getKeyValue(0), c.x) << c.name;
        EXPECT_DOUBLE_EQ(dragged->y.getKeyValue(0), c.y) << c.name;

        // No object from this case stays selected when the next case drags.
        service.getCurrentScene()->editState.selection.clear();
    }
}

} // namespace
