/*
 * Tests the time-curve math on its own, with no window or shared state. It covers four things:
 * reading and writing the flat value vector, checking that curveValue matches the movement's
 * applyEasing, the rules for dragging, adding and deleting points, and hit testing on a 400 by 200
 * pixel box. The value vector holds four numbers per anchor (x, y, hx, hy). There is one short
 * form: four values alone are the handles of the end points (0, 0) and (1, 1). Each case copies
 * its anchor list, runs one function and compares the numbers.
 */
#include "component/timecurve/TimeCurveMath.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementBase.h"
#include "effect/movement/MovementCatalog.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ComponentTest {
namespace {

using namespace Component::TimeCurve;

// Two end points with diagonal 0.25 handles. anchorsFromValues returns this for an empty vector
// and for any size that is not a curve.
const AnchorList straight{{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}};
// In hit testing the box sits 10 pixels in from the top left with y flipped, so (0, 0) lands on
// (10, 210) and (1, 1) on (410, 10).
const Box box{400, 200};

// Leaves the anchor as it is, so the drag cases show only clamping and axis locking.
void noSnap(ControlAnchor&) {}

TEST(TimeCurveMathTest, VectorsAndPointsRoundTrip)
{
    struct Case {
        std::vector<double> values;
        AnchorList anchors;
        std::vector<double> writtenBack;
    };
    // Two NaNs never compare equal, so both comparisons below also accept two NaNs.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // A new item: the straight default, stored empty.
        {{}, straight, {}},
        // Four values: the handles of (0, 0) and (1, 1).
        {{0.1, 0.6, 0.3, 0.05}, {{0, 0, 0.1, 0.6}, {1, 1, 0.3, 0.05}}, {0.1, 0.6, 0.3, 0.05}},
        // Diagonal handles on both ends, whatever their length: the straight curve again.
        {{0.4, 0.4, 0.7, 0.7}, {{0, 0, 0.4, 0.4}, {1, 1, 0.7, 0.7}}, {}},
        // Diagonal on one end only keeps all four.
        {{0.4, 0.4, 0.7, 0.2}, {{0, 0, 0.4, 0.4}, {1, 1, 0.7, 0.2}}, {0.4, 0.4, 0.7, 0.2}},
        // Three points, written as they are.
        {{0, 0.1, 0.2, 0, 0.5, 0.9, 0.1, 0.1, 1, 0.8, 0.3, -0.2},
         {{0, 0.1, 0.2, 0}, {0.5, 0.9, 0.1, 0.1}, {1, 0.8, 0.3, -0.2}},
         {0, 0.1, 0.2, 0, 0.5, 0.9, 0.1, 0.1, 1, 0.8, 0.3, -0.2}},
        // Two points not at (0, 0) and (1, 1) keep all eight values.
        {{0, 0.5, 0.25, 0.25, 1, 1, 0.25, 0.25},
         {{0, 0.5, 0.25, 0.25}, {1, 1, 0.25, 0.25}},
         {0, 0.5, 0.25, 0.25, 1, 1, 0.25, 0.25}},
        // Sizes of no curve show the default.
        {{0.5}, straight, {}},
        {{0.1, 0.2, 0.3}, straight, {}},
        {{1, 2, 3, 4, 5}, straight, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, straight, {}},
        // Nothing is clamped or sorted when read.
        {{nan, 2, -3, 4}, {{0, 0, nan, 2}, {1, 1, -3, 4}}, {nan, 2, -3, 4}},
    };
    for (const Case& c : cases) {
        const AnchorList anchors = anchorsFromValues(c.values);
        ASSERT_EQ(anchors.size(), c.anchors.size()) << c.values.size();
        for (size_t i = 0; i < anchors.size(); ++i) {
            // a != a holds only for NaN.
            const auto same = [](double a, double b) { return a == b || (a != a && b != b); };
            EXPECT_TRUE(same(anchors[i].x, c.anchors[i].x) && same(anchors[i].y, c.anchors[i].y) &&
                        same(anchors[i].hx, c.anchors[i].hx) && same(anchors[i].hy, c.anchors[i].hy))
                << "vector of " << c.values.size() << ", point " << i;
        }
        // The straight default writes back empty. For example, {0.4, 0.4, 0.7, 0.7} has diagonal
        // handles on both ends and returns {}.
        const std::vector<double> back = valuesFromAnchors(anchors);
        ASSERT_EQ(back.size(), c.writtenBack.size()) << c.values.size();
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_TRUE(back[i] == c.writtenBack[i] || (back[i] != back[i] && c.writtenBack[i] != c.writtenBack[i]));
        }
    }
    // Neither an empty list nor a single anchor forms a curve, so both write nothing.
    EXPECT_TRUE(valuesFromAnchors({}).empty());
    EXPECT_TRUE(valuesFromAnchors({{0, 0, 0.3, 0.1}}).empty());
}

// The curve drawn is the one the effect framework applies to a time-controlled item.
TEST(TimeCurveMathTest, TheDrawnCurveIsTheOneTheMovementApplies)
{
    Effect::EffectItem::ItemList items;
    Effect::EffectItemNumber item(items, L"X", 0, -100, 100, 0.1);
    // A time-controlled movement makes applyEasing follow item.curve.
    item.movement = &Effect::findMovement(L"直線移動(時間制御)");
    ASSERT_TRUE(item.movement->timeControl);
    // The default, the four-value short form, and a four-point curve of sixteen values whose last
    // handle points below zero.
    const std::vector<std::vector<double>> curves = {
        {},
        {0.6, 0.0, 0.1, 0.5},
        {0, 0, 0.1, 0.4, 0.3, 0.8, 0.05, 0.1, 0.7, 0.2, 0.2, -0.1, 1, 1, 0.1, 0.3},
    };
    for (const std::vector<double>& curve : curves) {
        item.curve = curve;
        const AnchorList anchors = anchorsFromValues(curve);
        // Twenty-one samples from 0 to 1 in steps of 0.05.
        for (int step = 0; step <= 20; ++step) {
            const double ratio = step / 20.0;
            // Within the tolerance both solve the Bezier parameter to.
            EXPECT_NEAR(curveValue(anchors, ratio), item.applyEasing(ratio), 1e-6)
                << curve.size() << " values at " << ratio;
        }
    }
}

TEST(TimeCurveMathTest, DraggedPointsKeepTheirPlace)
{
    const AnchorList three{{0, 0, 0.1, 0.1}, {0.5, 0.5, 0.1, 0.1}, {1, 1, 0.1, 0.1}};
    struct Case {
        const char* what;
        size_t index;
        Part part;
        // These are screen pixels from the press. One pixel is 1/400 in x and 1/200 in y, and a
        // negative dy raises y. So "middle point inside" (40, -20) moves (0.5, 0.5) to (0.6, 0.6).
        double dx, dy;
        bool shift;
        ControlAnchor expected;
    };
    // "first point right and up" ignores dx 120, and dy -40 gives y 0.2. "first point below the
    // box" stays at 0 instead of -2.5.
    const Case cases[] = {
        // End points move only up and down.
        {"first point right and up", 0, Part::EndPoint, 120, -40, false, {0, 0.2, 0.1, 0.1}},
        {"last point left and down", 2, Part::EndPoint, -200, 40, false, {1, 0.8, 0.1, 0.1}},
        {"first point below the box", 0, Part::EndPoint, 0, 500, false, {0, 0, 0.1, 0.1}},
        // A middle point stops 1e-7 before its neighbours.
        {"middle point past the last", 1, Part::MiddlePoint, 1000, 0, false, {1 - 1e-7, 0.5, 0.1, 0.1}},
        {"middle point past the first", 1, Part::MiddlePoint, -1000, 0, false, {1e-7, 0.5, 0.1, 0.1}},
        {"middle point inside", 1, Part::MiddlePoint, 40, -20, false, {0.6, 0.6, 0.1, 0.1}},
        // Shift keeps the dominant axis of the whole offset.
        {"shift mostly right", 1, Part::MiddlePoint, 40, -10, true, {0.6, 0.5, 0.1, 0.1}},
        {"shift mostly up", 1, Part::MiddlePoint, 10, -40, true, {0.5, 0.7, 0.1, 0.1}},
        // Handles: the outgoing end follows the mouse, the incoming one mirrors it.
        {"outgoing handle", 1, Part::HandleOut, 40, -20, false, {0.5, 0.5, 0.2, 0.2}},
        {"incoming handle", 1, Part::HandleIn, -40, 20, false, {0.5, 0.5, 0.2, 0.2}},
        {"handle never points back", 1, Part::HandleOut, -200, 0, false, {0.5, 0.5, 0, 0.1}},
        // Shift: horizontal or vertical, whichever the screen vector is closer to.
        {"shift handle flat", 1, Part::HandleOut, 40, -5, true, {0.5, 0.5, 0.2, 0}},
        {"shift handle upright", 1, Part::HandleOut, -20, -60, true, {0.5, 0.5, 0, 0.4}},
        // A middle handle is cut only when it leaves the square on both sides.
        {"long middle handle", 1, Part::HandleOut, 400, 0, false, {0.5, 0.5, 0.5, 0.1}},
        // End handles stay inside the square.
        {"first handle above the box", 0, Part::HandleOut, 0, -400, false, {0, 0, 0.1, 1}},
        {"last handle below the box", 2, Part::HandleIn, 0, 400, false, {1, 1, 0.1, 1}},
    };
    for (const Case& c : cases) {
        AnchorList anchors = three;
        // The untouched anchor is passed as the drag origin, so dx and dy count from the press and
        // not from the last move.
        dragAnchor(anchors, c.index, c.part, three[c.index], c.dx, c.dy, box, c.shift, noSnap);
        const ControlAnchor& p = anchors[c.index];
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.what;
        EXPECT_NEAR(p.hx, c.expected.hx, 1e-12) << c.what;
        EXPECT_NEAR(p.hy, c.expected.hy, 1e-12) << c.what;
    }
}

TEST(TimeCurveMathTest, CrowdedNeighboursShareTheirMean)
{
    // Anchor 2 lies between neighbours at 0.3 and 0.3 + 1e-7. Staying 1e-7 from each is
    // impossible, so dragging it 50 pixels right leaves it at their mean.
    AnchorList anchors{{0, 0, 0, 0}, {0.3, 0.5, 0, 0}, {0.3, 0.6, 0, 0}, {0.3 + 1e-7, 0.7, 0, 0}, {1, 1, 0, 0}};
    dragAnchor(anchors, 2, Part::MiddlePoint, anchors[2], 50, 0, box, false, noSnap);
    EXPECT_NEAR(anchors[2].x, 0.3 + 0.5e-7, 1e-15);
}

TEST(TimeCurveMathTest, SnappingHappensBeforeTheClamp)
{
    AnchorList anchors{{0, 0, 0.1, 0.1}, {0.5, 0.5, 0.1, 0.1}, {1, 1, 0.1, 0.1}};
    // The snap sets x to 1.5, and the clamp that follows brings it to 1 - 1e-7. The other way
    // round, 1.5 would remain.
    dragAnchor(anchors, 1, Part::MiddlePoint, anchors[1], 400, 0, box, false, [](ControlAnchor& p) { p.x = 1.5; });
    EXPECT_DOUBLE_EQ(anchors[1].x, 1 - 1e-7);
}

TEST(TimeCurveMathTest, AddedPointsStepOffTakenTimes)
{
    struct Case {
        const char* what;
        AnchorList before;
        double x, y;
        double expectedX, expectedY;
        size_t expectedIndex;
    };
    // Each taken x moves the new point 1e-7 further right. Past the ends it is clamped to 1e-7
    // from them, and y is clamped to 0 to 1 ("left of the start" gives y 1).
    const Case cases[] = {
        {"free place", straight, 0.4, 0.7, 0.4, 0.7, 1},
        {"same x moves right", {{0, 0, 0, 0}, {0.4, 0.5, 0, 0}, {1, 1, 0, 0}}, 0.4, 0.2, 0.4 + 1e-7, 0.2, 2},
        {"two taken x",
         {{0, 0, 0, 0}, {0.4, 0.5, 0, 0}, {0.4 + 1e-7, 0.5, 0, 0}, {1, 1, 0, 0}},
         0.4,
         0.2,
         0.4 + 2e-7,
         0.2,
         3},
        {"left of the start", straight, -3, 2, 1e-7, 1, 1},
        {"right of the end", straight, 7, -1, 1 - 1e-7, 0, 1},
        // Near 1 the steps go left.
        {"taken at the right end", {{0, 0, 0, 0}, {1 - 1e-7, 0.5, 0, 0}, {1, 1, 0, 0}}, 1, 0.5, 1 - 2e-7, 0.5, 1},
    };
    for (const Case& c : cases) {
        AnchorList anchors = c.before;
        addAnchor(anchors, c.x, c.y);
        ASSERT_EQ(anchors.size(), c.before.size() + 1) << c.what;
        const ControlAnchor& added = anchors[c.expectedIndex];
        EXPECT_NEAR(added.x, c.expectedX, 1e-15) << c.what;
        EXPECT_DOUBLE_EQ(added.y, c.expectedY) << c.what;
        // The handle width is 1 / (count before + 3), for example 0.2 when added to the two-point
        // default. The handle is flat.
        EXPECT_DOUBLE_EQ(added.hx, 1.0 / static_cast<double>(c.before.size() + 3)) << c.what;
        EXPECT_EQ(added.hy, 0.0) << c.what;
        // The list stays sorted by x after the insert.
        for (size_t i = 1; i < anchors.size(); ++i) {
            EXPECT_LE(anchors[i - 1].x, anchors[i].x) << c.what;
        }
    }
}

TEST(TimeCurveMathTest, OnlyMiddlePointsAreDeleted)
{
    AnchorList anchors{{0, 0, 0, 0}, {0.5, 0.5, 0, 0}, {1, 1, 0, 0}};
    // Deleting an end point or an index past the end is refused with false, and the list stays as
    // it was.
    EXPECT_FALSE(deleteAnchor(anchors, 0));
    EXPECT_FALSE(deleteAnchor(anchors, 2));
    EXPECT_FALSE(deleteAnchor(anchors, 7));
    EXPECT_TRUE(deleteAnchor(anchors, 1));
    EXPECT_EQ(anchors, (AnchorList{{0, 0, 0, 0}, {1, 1, 0, 0}}));
}

TEST(TimeCurveMathTest, HitTestFindsTheNearestPartWithinTwelvePixels)
{
    // On screen: points at (10, 210), (210, 110), (410, 10); handles 0.1 wide = 40 x 20 pixels.
    const AnchorList anchors{{0, 0, 0.1, 0.1}, {0.5, 0.5, 0.1, 0.1}, {1, 1, 0.1, 0.1}};
    struct Case {
        double x, y;
        Part part;
        int index;
    };
    // (250, 90) is 40 right and 20 up from the middle point, which is the tip of its outgoing
    // handle. An offset of 11 pixels still hits and 12 does not, so the limit is strictly under
    // 12.
    const Case cases[] = {
        {10, 210, Part::EndPoint, 0},          {15, 205, Part::EndPoint, 0},    {210, 110, Part::MiddlePoint, 1},
        {250, 90, Part::HandleOut, 1},         {170, 130, Part::HandleIn, 1},   {50, 190, Part::HandleOut, 0},
        {370, 30, Part::HandleIn, 2},          {410, 10, Part::EndPoint, 2},    {300, 150, Part::None, -1},
        {210 + 11, 110, Part::MiddlePoint, 1}, {210 + 12, 110, Part::None, -1},
    };
    for (const Case& c : cases) {
        const Hit hit = hitTest(anchors, box, c.x, c.y);
        EXPECT_EQ(hit.part, c.part) << c.x << "," << c.y;
        EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
    }
    // An empty list has nothing to hit.
    EXPECT_EQ(hitTest({}, box, 10, 210).part, Part::None);
}

} // namespace
} // namespace ComponentTest
