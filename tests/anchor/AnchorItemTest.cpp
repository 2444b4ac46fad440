/*
 * Tests the free functions that turn clip-space points into anchor items. Points, quads and paths
 * are refused or clipped against the camera plane, and squarely facing quads offer their corners
 * for snapping. Degenerate handles are not added, and an event turns pointer pixels back into an
 * object-space delta. Each case builds its own list and matrix, so no state is shared between
 * cases.
 */
#include "anchor/AnchorItem.h"

#include "anchor/AnchorControl.h"
#include "anchor/AnchorEvent.h"
#include "anchor/AnchorTestSupport.h"

#include <gtest/gtest.h>

using namespace Anchor;

namespace {

// Maps (x, y, z) to clip (x, y, z, 1 - z): in front while z < 0.5.
Matrix4 depthCamera()
{
    Matrix4 m = Matrix4::identity();
    // Row-vector layout: row 2, column 3 feeds -z into w, and row 3, column 3 adds 1.
    m.m[2][3] = -1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

TEST(AnchorItemTest, PointsOnOrBehindTheCameraPlaneAreRefused)
{
    struct Case {
        Float4 point;
        bool added;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, 0.25f, 1.0f}, true},
        // W = Z: on the plane counts as behind.
        {{0.1f, 0.2f, 0.5f, 1.0f}, false},
        // W <= 0 with Z > 0.
        {{0.1f, 0.2f, 2.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        AnchorList list;
        // A refused point returns null and adds nothing to the list; an accepted one is divided by
        // w, so z 0.25 gives x 0.1 / 0.75.
        AnchorItem* item = addObjectPoint(list, nullptr, nullptr, 3, c.point, depthCamera(), AnchorItem::Flag::object);
        EXPECT_EQ(item != nullptr, c.added) << c.point.z;
        ASSERT_EQ(list.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(item->kind, AnchorItem::KindObjectPoint);
            EXPECT_EQ(item->flags.bits(), 0x18000u);
            EXPECT_NEAR(item->vertices[0].x, 0.1f / 0.75f, 1e-6);
        }
    }
}

// clip = (x, y, z0 + dz * y, w).
Matrix4 outlineCamera(float z0, float dz, float w)
{
    Matrix4 m = Matrix4::identity();
    m.m[1][2] = dz;
    m.m[3][2] = z0;
    m.m[3][3] = w;
    return m;
}

TEST(AnchorItemTest, OutlinesAreClippedAgainstTheCameraPlane)
{
    struct Case {
        const char* name;
        Matrix4 matrix;
        size_t vertices;
        float maxY;
    };
    // With quad corners at y ±1, "facing" has z 0.25 below w 0.75 everywhere, "crossing" gives z
    // 0.1 at y -1 and 0.9 at y 1 against w 0.75, and "behind" has z 1 above w 0.5 at every corner.
    const Case cases[] = {
        {"facing", outlineCamera(0.25f, 0.0f, 0.75f), 4, 1.0f / 0.75f},
        // The top side lies behind the camera: both top corners are replaced by crossings.
        {"crossing", outlineCamera(0.5f, 0.4f, 0.75f), 4, 0.95f / 0.75f},
        {"behind", outlineCamera(1.0f, 0.0f, 0.5f), 0, 0.0f},
    };
    for (const Case& c : cases) {
        AnchorList list;
        addQuad(list, nullptr, nullptr, 0, 2.0f, 2.0f, c.matrix, {});
        ASSERT_EQ(list.size(), c.vertices ? 1u : 0u) << c.name;
        if (list.empty()) {
            continue;
        }
        // Clipping replaces corners rather than adding any, so the crossing quad still has four
        // vertices.
        EXPECT_EQ(list[0].vertices.size(), c.vertices) << c.name;
        float top = -10.0f;
        for (const Float2& v : list[0].vertices) {
            top = std::max(top, v.y);
        }
        EXPECT_NEAR(top, c.maxY, 1e-4) << c.name;
    }
}

TEST(AnchorItemTest, SquarelyFacingOutlinesOfferTheirCornersForSnapping)
{
    AnchorList list;
    // The quad is half the 1920 x 1080 scene each way, and its first snap point is the corner at
    // (-0.5, -0.5).
    addQuad(list, nullptr, nullptr, 0, 960.0f, 540.0f, AnchorTest::sceneProjection(), AnchorItem::Flag::snapTarget);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].snapPoints.size(), 4u);
    EXPECT_FLOAT_EQ(list[0].snapPoints[0].x, -0.5f);
    EXPECT_FLOAT_EQ(list[0].snapPoints[0].y, -0.5f);

    Matrix4 turned = AnchorTest::sceneProjection();
    // Letting 0.001 of x feed clip z makes the depth vary across the quad, which is enough to
    // withhold snap points.
    turned.m[0][2] = 0.001f;
    list.clear();
    addQuad(list, nullptr, nullptr, 0, 960.0f, 540.0f, turned, AnchorItem::Flag::snapTarget);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].snapPoints.empty());
}

TEST(AnchorItemTest, PathsSplitAtPointsBehindTheCamera)
{
    const Float4 front{0.0f, 0.0f, 0.25f, 0.75f};
    const Float4 back{0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        std::vector<Float4> points;
        std::vector<size_t> runs;
    };
    const Case cases[] = {
        {{back, front, back}, {}},
        {{front, front, front}, {3}},
        {{front, front, back, front, front, front}, {2, 3}},
    };
    for (const Case& c : cases) {
        AnchorList list;
        addPathLine(list, nullptr, c.points);
        ASSERT_EQ(list.size(), c.runs.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].kind, AnchorItem::KindPath);
            EXPECT_EQ(list[i].vertices.size(), c.runs[i]);
        }
    }
}

TEST(AnchorItemTest, DegenerateHandlesAreNotAdded)
{
    AnchorList list;
    const Float4 origin{0.0f, 0.0f, 0.25f, 0.75f};
    // The axis handle and the square point both get the same point twice, return null and leave
    // the list empty.
    EXPECT_EQ(addAxisHandle(list, nullptr, nullptr, 0, {AnchorItem::Flag::objectAxis, AnchorItem::Flag::axisX}, origin,
                            origin, depthCamera(), {}),
              nullptr);
    EXPECT_EQ(
        addSquarePoint(list, nullptr, nullptr, 0, {}, origin, origin, {1, 1, 0.25f, 0.75f}, depthCamera(), {}, {}),
        nullptr);
    EXPECT_TRUE(list.empty());
    // addRect returns a reference rather than a pointer; this button has two vertices, and its
    // second x is 32.
    const AnchorItem& button = addRect(list, nullptr, nullptr, AnchorItem::clippingButtonId, 3);
    ASSERT_EQ(button.vertices.size(), 2u);
    EXPECT_EQ(button.flags.bits(), 0x68000u);
    EXPECT_FLOAT_EQ(button.vertices[1].x, 32.0f);
}

TEST(AnchorItemTest, ObjectDeltaFollowsThePointerAtThePointsDepth)
{
    AnchorItem item;
    // The event is built with a null control, so the view size falls back as the comment below
    // says.
    AnchorEvent event = AnchorEvent::fromItem(nullptr, item, AnchorEvent::TypeDrag);
    const Matrix4 matrix = AnchorTest::sceneProjection();
    const Float4 point{100.0f, -50.0f, 0.0f, 1.0f};

    // Without a control the view counts as one pixel: a pixel is half the clip range.
    const Float4 same = event.getObjectDelta(point, matrix, 0, 0);
    EXPECT_NEAR(same.x, 100.0f, 1e-3);
    EXPECT_NEAR(same.y, -50.0f, 1e-3);
    const Float4 moved = event.getObjectDelta(point, matrix, 1, 1);
    EXPECT_NEAR(moved.x, 100.0f + 2.0f * 960.0f, 1e-2);
    EXPECT_NEAR(moved.y, -50.0f + 2.0f * 540.0f, 1e-2);
}

} // namespace
