/*
 * Checks the built-in movements against worked values: each case puts a track on a standalone
 * number item with setTrack and evaluates it on an object from makeObject, whose extra points
 * split it into sections. Further tests cover items linked through a number group, the section
 * queries of the time-controlled movements, which points can be edited, the random generator and
 * random paths, Bezier easing, the spline helper, the time-control curve, and the settings each
 * built-in movement declares.
 */
#include "EffectTestSupport.h"

#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/BuiltinMovements.h"
#include "effect/movement/Easing.h"
#include "effect/movement/MovementBase.h"

#include <gtest/gtest.h>

using namespace Effect;
using EffectTest::makeContext;
using EffectTest::makeObject;
using EffectTest::setTrack;

namespace {

// values are the track's points, start and end are the object's frames, points are its inner
// section boundaries, and expected is the value at frame.
struct MovementCase {
    const wchar_t* movement;
    std::vector<double> values;
    int flags;
    int start;
    int end;
    std::vector<int> points;
    int frame;
    double expected;
};

TEST(MovementTest, ValuesAtFrames)
{
    // Worked: accelerating from 0 to 100 follows the cubic through 0, 0, 50, 100, which at the
    // midpoint gives 3 × 0.125 × 50 + 0.125 × 100 = 31.25. With sections, the first section only
    // accelerates and the last only decelerates, so 100 to 0 at frame 15 also gives 31.25. 移動量指定
    // ignores sections: 10 + 2 × (160 − 100) = 130. 瞬間移動 holds each section's first value, so
    // frame 20 still shows 7.
    const MovementCase cases[] = {
        {L"移動無し", {42}, 0, 0, 10, {}, 7, 42},
        {L"直線移動", {0, 100}, 0, 0, 10, {}, 0, 0},
        {L"直線移動", {0, 100}, 0, 0, 10, {}, 5, 50},
        {L"直線移動", {0, 100}, 0, 0, 10, {}, 10, 100},
        // Accelerate: control points 0 and 50.
        {L"直線移動", {0, 100}, 1, 0, 10, {}, 5, 31.25},
        // Decelerate: control points 50 and 100.
        {L"直線移動", {0, 100}, 2, 0, 10, {}, 5, 68.75},
        {L"直線移動", {0, 100}, 3, 0, 10, {}, 5, 50},
        // Easing applies only to the object's first and last section.
        {L"直線移動", {0, 100, 0}, 3, 0, 20, {10}, 5, 31.25},
        {L"直線移動", {0, 100, 0}, 0, 0, 20, {10}, 10, 100},
        {L"直線移動", {0, 100, 0}, 3, 0, 20, {10}, 15, 31.25},
        {L"直線移動", {0, 100, 0}, 0, 0, 20, {10}, 20, 0},
        {L"直線移動", {0, 100}, 0, 100, 110, {}, 103, 30},
        // Time-controlled: the first segment takes a tenth of the time, whatever the sections.
        {L"直線移動(時間制御)", {0, 10, 100}, 0, 0, 100, {50}, 10, 10},
        {L"直線移動(時間制御)", {0, 10, 100}, 0, 0, 100, {50}, 5, 5},
        {L"直線移動(時間制御)", {0, 10, 100}, 0, 0, 100, {50}, 55, 55},
        {L"直線移動(時間制御)", {0, 10, 100}, 0, 0, 100, {50}, 100, 100},
        // Accelerating doubles the first segment's share: 20 of 110 time units.
        {L"直線移動(時間制御)", {0, 10, 100}, 1, 0, 110, {55}, 20, 10},
        {L"補間移動", {0, 100}, 0, 0, 10, {}, 5, 50},
        {L"補間移動", {0, 100}, 0, 0, 10, {}, 10, 100},
        {L"補間移動", {0, 50, 100}, 0, 0, 20, {10}, 5, 21.875},
        {L"補間移動", {0, 50, 100}, 0, 0, 20, {10}, 10, 50},
        {L"補間移動", {0, 100, 0}, 0, 0, 40, {10}, 22, 64.11633029999999},
        {L"補間移動", {0, 100}, 1, 0, 10, {}, 5, 40},
        {L"補間移動", {0, 100}, 3, 0, 10, {}, 2, 11.5775744},
        {L"補間移動(時間制御)", {0, 100}, 0, 0, 10, {}, 5, 50},
        {L"補間移動(時間制御)", {0, 10, 100}, 0, 0, 10, {5}, 3, 29.669085399466773},
        {L"補間移動(時間制御)", {0, 10, 100}, 0, 0, 10, {5}, 0, 0},
        {L"補間移動(時間制御)", {0, 10, 100}, 0, 0, 10, {5}, 10, 100},
        // A lone value stands still instead of reading past the point list.
        {L"補間移動(時間制御)", {7}, 0, 0, 10, {5}, 3, 7},
        {L"瞬間移動", {5, 7, 9}, 0, 0, 20, {10}, 0, 5},
        {L"瞬間移動", {5, 7, 9}, 0, 0, 20, {10}, 9, 5},
        {L"瞬間移動", {5, 7, 9}, 0, 0, 20, {10}, 10, 7},
        {L"瞬間移動", {5, 7, 9}, 0, 0, 20, {10}, 20, 7},
        // Start value and change per frame over the whole object.
        {L"移動量指定", {10, 2}, 4, 100, 200, {50}, 100, 10},
        {L"移動量指定", {10, 2}, 4, 100, 200, {50}, 110, 30},
        {L"移動量指定", {10, 2}, 4, 100, 200, {50}, 160, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movement << " flags " << c.flags << " frame " << c.frame);
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"X", 0, -100000, 100000, 0.0001);
        setTrack(item, c.movement, c.values, c.flags);
        const auto object = makeObject(c.start, c.end, c.points);
        // Both lookups must agree: the value at a frame does not depend on the frame the context
        // was made for.
        EXPECT_NEAR(item.getValue(makeContext(object, c.frame)), c.expected, 1e-6);
        EXPECT_NEAR(item.getValueAtFrame(makeContext(object, c.start), c.frame), c.expected, 1e-6);
    }
}

TEST(MovementTest, LinkedItemsShareTheirDistances)
{
    // X runs 0 -> 10 -> 10, Y runs 0 -> 0 -> 90: the 3D path has legs of 10 and 90, so X
    // reaches 10 after a tenth of the time although X alone moves only on the first leg.
    EffectItem::ItemList items;
    EffectItemNumber x(items, L"X", 0, -1000, 1000, 1);
    EffectItemNumber y(items, L"Y", 0, -1000, 1000, 1);
    EffectItemNumber z(items, L"Z", 0, -1000, 1000, 1);
    EffectItemNumberGroup group(items, L"Group", {&x, &y, &z}, true);
    setTrack(x, L"直線移動(時間制御)", {0, 10, 10});
    setTrack(y, L"直線移動(時間制御)", {0, 0, 90});
    setTrack(z, L"直線移動(時間制御)", {0, 0, 0});
    const auto object = makeObject(0, 100, {50});
    // The path is 100 long and X's leg is 10 of it, so X covers its leg in frames 0 to 10,
    // reaching 5 at frame 5. Frame 55 puts Y 45 frames into its 90-frame leg, so Y is at 45.
    EXPECT_NEAR(x.getValue(makeContext(object, 5)), 5, 1e-9);
    EXPECT_NEAR(x.getValue(makeContext(object, 10)), 10, 1e-9);
    EXPECT_NEAR(y.getValue(makeContext(object, 55)), 45, 1e-9);

    // Unlinked, or moving differently, each item measures only itself.
    group.linked = false;
    // Alone, X's 0 → 10 → 10 puts all its distance in the first leg, which then takes all 100
    // frames: 25 / 100 × 10 = 2.5.
    EXPECT_NEAR(x.getValue(makeContext(object, 25)), 2.5, 1e-9);
    group.linked = true;
    // With acceleration, Y moves differently from X and Z, and none of the lookups below return Y.
    y.flags = Effect::EffectItemNumber::Flag::accelerate;
    EXPECT_EQ(&x.getLinkedItem(1), &x);
    EXPECT_EQ(&x.getLinkedItem(2), &z);
    EXPECT_EQ(&z.getLinkedItem(1), &x);
}

TEST(MovementTest, TimeControlledSectionQueries)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
    const auto object = makeObject(0, 100, {50});
    for (const wchar_t* name : {L"直線移動(時間制御)", L"補間移動(時間制御)"}) {
        SCOPED_TRACE(testing::Message() << name);
        setTrack(item, name, {0, 10, 100});
        const auto& movement = *item.movement;
        // {0, 10, 100} gives one inner position at 0.1 of the time, whatever the object's own
        // boundary at frame 50, so frame 5 lies before it and frame 60 after it.
        ASSERT_EQ(movement.getSectionPositions(*object, item).size(), 1u);
        EXPECT_EQ(movement.getSectionIndex(item, makeContext(object, 5).section), 0);
        EXPECT_EQ(movement.getSectionIndex(item, makeContext(object, 60).section), 1);
        setTrack(item, name, {0, 100});
        EXPECT_TRUE(movement.getSectionPositions(*object, item).empty());
    }
    setTrack(item, L"直線移動(時間制御)", {0, 10, 100});
    EXPECT_DOUBLE_EQ(item.movement->getSectionPositions(*object, item)[0], 0.1);
    // Other movements report the object's own boundaries.
    setTrack(item, L"直線移動", {0, 10, 100});
    // 0.5 is frame 50 of the object running from 0 to 100.
    EXPECT_EQ(item.movement->getSectionPositions(*object, item), std::vector<double>{0.5});
}

TEST(MovementTest, PointsThatCanBeEdited)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
    setTrack(item, L"瞬間移動", {1, 2, 3});
    // For 瞬間移動 this fits its values: the last point is never reached, and frame 20 in the table
    // above still shows 7.
    EXPECT_TRUE(item.movement->isPointEnabled(item, 1));
    EXPECT_FALSE(item.movement->isPointEnabled(item, 2));
    setTrack(item, L"移動量指定", {1, 2}, 4);
    EXPECT_TRUE(item.movement->isPointEnabled(item, 0));
    EXPECT_FALSE(item.movement->isPointEnabled(item, 1));
    setTrack(item, L"直線移動", {1, 2});
    EXPECT_TRUE(item.movement->isPointEnabled(item, 1));
}

TEST(MovementTest, RandomGeneratorMatchesItsDefinition)
{
    // Reference values worked out independently of this code from the generator's definition.
    const struct {
        int32_t seed;
        int32_t step;
        double expected;
    } cases[] = {
        {0, 0, 0.14401069283485413},
        {1, 0, 0.36670997738838196},
        {12345, 7, 0.5256867408752441},
        {-1, -1, 0.8001739978790283},
        {-123456789, 42, 0.010631894692778587},
        {2147483647, -5, 0.848210334777832},
    };
    for (const auto& c : cases) {
        // The check is exact, so any rounding difference from the reference fails; seeds and steps
        // include negatives and the int32 maximum.
        EXPECT_EQ(RandomMove::random(c.seed, c.step), c.expected) << c.seed << " " << c.step;
    }
}

TEST(MovementTest, RandomMoveIsDeterministicPerPlace)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -100000, 100000, 0.01);
    setTrack(item, L"ランダム移動", {0, 100}, 4);
    EXPECT_EQ(item.getRandomSeed(), -618530942);
    const auto object = makeObject(30, 130, {40});
    const struct {
        int frame;
        double expected;
    } cases[] = {{30, 7.367286831140518},
                 {37, -3.824080292724039},
                 {45, 8.873092383146286},
                 {50, 30.832928833852556},
                 {74, 25.494283975070864}};
    for (const auto& c : cases) {
        // The third makeContext argument is the layer; the fourth, varied below, also changes the
        // path.
        EXPECT_NEAR(item.getValue(makeContext(object, c.frame, 2)), c.expected, 1e-9) << c.frame;
    }
    // Another layer gives another path; the same place gives the same one again.
    EXPECT_NEAR(item.getValue(makeContext(object, 50, 3)), 60.75073803726964, 1e-9);
    EXPECT_EQ(item.getValue(makeContext(object, 50, 2)), item.getValue(makeContext(object, 50, 2)));
    EXPECT_NE(item.getValue(makeContext(object, 50, 2, 1)), item.getValue(makeContext(object, 50, 2, 0)));
    EXPECT_FALSE(item.movement->hasMovePath());
}

TEST(MovementTest, BezierEasingEdgeCases)
{
    // Degenerate curves, one flat at 3 and one whose values fall from 5 to 2, both give 0.5.
    EXPECT_EQ(calcBezierEasing(3, 3, 3, 3, 3, 1e-6), 0.5);
    EXPECT_EQ(calcBezierEasing(5, 1, 1, 2, 3, 1e-6), 0.5);
    EXPECT_NEAR(calcBezierEasing(0, 0, 10, 10, 5, 1e-6), 0.5, 1e-6);
    // calcBezierEasing returns the parameter at which the cubic through the four values reaches x,
    // within the tolerance: 0, 1, 2, 3 make the cubic 3t, so x = 0.3 gives 0.1. The last check
    // confirms the same relation on a curved case.
    EXPECT_NEAR(calcBezierEasing(0, 1, 2, 3, 0.3, 1e-9), 0.1, 1e-9);
    // x outside the curve is clamped to its ends.
    EXPECT_NEAR(calcBezierEasing(0, 0.2, 0.8, 1, -4, 1e-6), 0.0, 1e-6);
    EXPECT_NEAR(calcBezierEasing(0, 0.2, 0.8, 1, 4, 1e-6), 1.0, 1e-6);
    const double t = calcBezierEasing(0, 0.9, 0.1, 1, 0.3, 1e-9);
    EXPECT_NEAR(cubicBezier(0, 0.9, 0.1, 1, t), 0.3, 1e-8);
}

TEST(MovementTest, SplineThroughFourPoints)
{
    const Point3 p0{0, 0, 0};
    const Point3 p1{1, 2, 3};
    const Point3 p3{9, 9, 9};
    for (const double t : {0.0, 0.3, 1.0}) {
        // When a segment's two inner points coincide, the curve stays on that point for every t.
        EXPECT_EQ(interpolateSpline(t, p0, p1, p1, p3), p1);
    }
    const Point3 p2{4, 6, 3};
    // The curve runs from the second point at t = 0 to the third at t = 1; the outer two only
    // shape it.
    EXPECT_EQ(interpolateSpline(0, p0, p1, p2, p3), p1);
    const Point3 end = interpolateSpline(1, p0, p1, p2, p3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(end[i], p2[i], 1e-12);
    }
    // Evenly spaced points on a line stay on it.
    const Point3 middle = interpolateSpline(0.5, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    EXPECT_NEAR(middle[0], 1.5, 1e-12);
}

TEST(MovementTest, TimeControlCurve)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
    setTrack(item, L"直線移動(時間制御)", {0, 100});
    for (const double r : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        item.curve = {0, 0, 0, 0};
        EXPECT_NEAR(item.applyEasing(r), r, 1e-6);
        item.curve = {0, 0, 0, 0, 1};
        EXPECT_EQ(item.applyEasing(r), r);
        item.curve = {0, 0, 0, 0, 1, 1, 0, 0};
        EXPECT_NEAR(item.applyEasing(r), r, 1e-6);
    }
    // A curve through (0.5, 0.8) reaches 0.8 there; past the last point it holds its height.
    item.curve = {0, 0, 0.1, 0.1, 0.5, 0.8, 0.1, 0, 0.9, 0.97, 0.05, 0};
    EXPECT_NEAR(item.applyEasing(0.5), 0.8, 1e-6);
    EXPECT_EQ(item.applyEasing(0.95), 0.97);
    // Frame 5 of 10 is a ratio of 0.5, which the curve eases to 0.8, so the 0 to 100 track gives
    // 80.
    EXPECT_NEAR(item.getValue(EffectTest::makeContext(EffectTest::makeObject(0, 10), 5)), 80, 1e-4);
    // Movements without time control ignore the curve.
    setTrack(item, L"直線移動", {0, 100});
    EXPECT_EQ(item.applyEasing(0.5), 0.5);
}

TEST(MovementTest, SettingsOfTheBuiltins)
{
    constexpr FlagOption no = FlagOption::NotOffered, off = FlagOption::OfferedOff, on = FlagOption::OfferedOn,
                         always = FlagOption::AlwaysOn;
    const struct {
        const wchar_t* name;
        int valueCount;
        FlagOption acceleration, deceleration, twoPoint;
        bool outline, inMenu, timeControl;
        std::vector<double> params;
    } cases[] = {
        {L"移動無し", 1, no, no, off, true, true, false, {}},
        {L"再生範囲", 2, no, no, off, true, false, false, {}},
        {L"直線移動", -1, off, off, off, true, true, false, {}},
        {L"直線移動(時間制御)", -1, off, off, off, false, true, true, {}},
        {L"補間移動", -1, on, on, no, true, true, false, {}},
        {L"補間移動(時間制御)", -1, no, no, no, false, true, true, {}},
        {L"ランダム移動", -1, no, no, always, true, true, false, {15}},
        {L"瞬間移動", -1, no, no, no, true, true, false, {}},
        {L"移動量指定", -1, no, no, always, true, true, false, {}},
    };
    // The builtins come in the table's order, which the index-by-index comparison relies on.
    const auto builtins = createBuiltinMovements();
    ASSERT_EQ(builtins.size(), std::size(cases));
    for (size_t i = 0; i < builtins.size(); ++i) {
        const auto& c = cases[i];
        const MovementBase& m = *builtins[i];
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_EQ(m.name, c.name);
        // A lookup by the table's name and one by the movement's own name must land on the same
        // object.
        EXPECT_EQ(&findMovement(c.name), &findMovement(m.name));
        // A count of −1 marks movements that take any number of points; 移動無し takes one and 再生範囲
        // two.
        EXPECT_EQ(m.valueCount, c.valueCount);
        EXPECT_EQ(m.acceleration, c.acceleration);
        EXPECT_EQ(m.deceleration, c.deceleration);
        EXPECT_EQ(m.twoPoint, c.twoPoint);
        EXPECT_EQ(m.outlineAtAnyFrame, c.outline);
        EXPECT_EQ(m.inMenu, c.inMenu);
        EXPECT_EQ(m.timeControl, c.timeControl);
        EXPECT_EQ(m.defaultParams, c.params);
    }
    EXPECT_EQ(getDefaultMovement().name, L"移動無し");
}

} // namespace
