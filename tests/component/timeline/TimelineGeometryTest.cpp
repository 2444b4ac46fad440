/*
 * Table-driven checks of the timeline's pure geometry: frame and pixel mapping, zoom steps, scroll
 * extents, hit tests, snapping, the tempo grid, the search for a free place, drag clamps,
 * narrow-object placement and waveform columns. Most tests loop over a case array and stream the
 * inputs on failure, so a failing row names itself. TimelineSceneTest builds a real scene whose
 * objects are placed through the model and reads it through a Mapping at one pixel a frame, so
 * pixel and frame numbers in the cases coincide. Nothing here needs a window.
 */
#include "../../edit/EditTestSupport.h"

#include "component/timeline/TimelineGeometry.h"
#include "component/timeline/TimelineView.h"
#include "edit/Object.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Component;
using TimelineGeometry::Mapping;
using TimelineGeometry::Part;

TEST(TimelineViewTest, FramesAndPixelsMapBothWaysIn64Bits)
{
    struct Case {
        int64_t zoom;
        int64_t first;
        int64_t frame;
        int64_t x;
    };
    // At zoom 10000 one frame is one pixel, at 15000 one and a half: frame 101 from 100 gives 1.5,
    // rounded to 2, and 102 gives 3. At zoom 20 500 frames make a pixel. The last row exceeds 32
    // bits on both sides.
    const Case cases[] = {
        {10000, 100, 100, 0},
        {10000, 100, 101, 1},
        {15000, 100, 101, 2},
        {15000, 100, 102, 3},
        {20, 0, 500, 1},
        {100000, 0, 3, 30},
        {10000, 0, 3000000000LL, 3000000000LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimelineView::px(c.zoom, c.first, c.frame), c.x) << c.zoom << " " << c.frame;
    }
    // The inverse: at zoom 15000 pixel 2 is 1.33 frames past 100, so 101, pixel 3 exactly 102. A
    // negative x gives a frame before the first shown.
    EXPECT_EQ(TimelineView::frameAt(15000, 100, 2), 101);
    EXPECT_EQ(TimelineView::frameAt(15000, 100, 3), 102);
    EXPECT_EQ(TimelineView::frameAt(10000, 100, -5), 95);
    EXPECT_EQ(TimelineView::frameAt(20, 0, 1), 500);
}

TEST(TimelineViewTest, StepZoomClampsAtTheEndsAndStartsOffTheTableAtTheFirstLevel)
{
    struct Case {
        int zoom;
        int steps;
        int result;
    };
    // A zoom outside the table, like 12345, lands on the first level 20 for one step either way,
    // and three steps climb from there to 40. INT_MIN steps clamp to 20.
    const Case cases[] = {{100000, 1, 100000}, {20, -1, 20},         {10000, 1, 15000},
                          {10000, -1, 7500},   {12345, 1, 20},       {12345, -1, 20},
                          {12345, 3, 40},      {10000, 100, 100000}, {10000, INT_MIN, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(TimelineView::stepZoom(c.zoom, c.steps), c.result) << c.zoom << " " << c.steps;
    }
    int zoom = 12345;
    // checkZoom replaces a value outside the table with 10000 and keeps one inside it, as 75.
    TimelineView::checkZoom(zoom);
    EXPECT_EQ(zoom, 10000);
    zoom = 75;
    TimelineView::checkZoom(zoom);
    EXPECT_EQ(zoom, 75);
}

TEST(TimelineViewTest, ScrollExtentsGrowFreelyButShrinkOnlyWhenForced)
{
    // update returns whether the value changed: a smaller value is ignored unless forced, and an
    // equal one without growOnEqual changes nothing.
    TimelineView::ScrollExtent extent;
    EXPECT_TRUE(extent.update(500, {.growOnEqual = true}));
    EXPECT_FALSE(extent.update(300, {.growOnEqual = true})) << "objects deleted: the range stays";
    EXPECT_EQ(extent.value, 500);
    EXPECT_TRUE(extent.update(300, {.force = true, .growOnEqual = true})) << "a resize or scene change recomputes it";
    EXPECT_EQ(extent.value, 300);
    EXPECT_FALSE(extent.update(300, {}));
}

// A scene with objects placed by the test, through the model's own scope-free calls.
class TimelineSceneTest : public testing::Test {
protected:
    // Points are frames from the object's start; updateLayerObjects is called so the layer's lists
    // include the new object before any lookup.
    std::shared_ptr<Edit::Object> add(int layer, int start, int end, std::vector<int> points = {})
    {
        auto object = scene.createObject(EditTest::videoInputName, layer, start, end);
        object->points = std::move(points);
        scene.updateLayerObjects();
        return object;
    }

    EditTest::TestLookup lookup;
    Edit::Scene scene{0, 0};
    // Zoom 10000 from frame 0 and layer 0: x equals the frame, and the y cases show rows 20 pixels
    // high.
    Mapping map{10000, 0, 0, 20, 1000};
};

TEST_F(TimelineSceneTest, HitsReachEightPixelsAndTheNearerEdgeWins)
{
    const auto a = add(0, 100, 199);
    const auto b = add(0, 210, 299);
    struct Case {
        int x;
        int y;
        const Edit::Object* hit;
    };
    // Edges sit at the start and end frames with a reach of 8: at 204 a's end 199 is 5 away and
    // b's start 210 is 6, so a; at 205 it is 6 against 5, so b. 91 and 308 are 9 away.
    const Case cases[] = {
        // Near the gap the object with the nearer start or end frame wins, inside the other or not.
        {92, 5, a.get()},  {91, 5, nullptr},  {150, 5, a.get()}, {204, 5, a.get()},  {205, 5, b.get()},
        {208, 5, b.get()}, {307, 5, b.get()}, {308, 5, nullptr}, {150, 25, nullptr}, {150, -1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimelineGeometry::hitTestObject(map, scene, c.x, c.y).get(), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(TimelineSceneTest, AnEdgeBeatsAMiddlePointOnlyWhenStrictlyNearer)
{
    // Points at 110 and 150.
    const auto o = add(0, 100, 199, {10, 50});
    struct Case {
        int x;
        Part part;
        int index;
    };
    // 104 is 4 from the edge and 6 from the point at 110, so the edge; at 105 both are 5 and the
    // point wins. 159 is 9 from the point at 150, so body. Middle points count from 1; edges and
    // body give -1.
    const Case cases[] = {
        {100, Part::LeftEdge, -1},   {104, Part::LeftEdge, -1}, {105, Part::MiddlePoint, 1},
        {106, Part::MiddlePoint, 1}, {130, Part::Body, -1},     {149, Part::MiddlePoint, 2},
        {158, Part::MiddlePoint, 2}, {159, Part::Body, -1},     {192, Part::RightEdge, -1},
        {205, Part::RightEdge, -1},  {91, Part::LeftEdge, -1},
    };
    for (const Case& c : cases) {
        const TimelineGeometry::Hit hit = TimelineGeometry::hitTestPart(map, *o, false, c.x);
        EXPECT_EQ(hit.part, c.part) << c.x;
        EXPECT_EQ(hit.index, c.index) << c.x;
    }
    // A locked object gives only the body, even on its edge.
    EXPECT_EQ(TimelineGeometry::hitTestPart(map, *o, true, 100).part, Part::Body) << "locked: body only";
}

TEST_F(TimelineSceneTest, SnapsWithinNineFramesAtZoom10000AndTheStartWinsATie)
{
    add(0, 0, 99);    // offers 0 and 100
    add(1, 300, 399); // offers 300 and 400
    const TimelineGeometry::SnapTargets none{false, -1};
    EXPECT_EQ(TimelineGeometry::snapTolerance(10000), 9);
    struct Case {
        std::vector<int64_t> candidates;
        int64_t adjustment;
    };
    // The adjustment is the target minus the candidate; 8 frames snap, 9 do not. With 105 and 295
    // both 5 away the first candidate's target, 100, wins; with 106 and 296 the 4 to 300 beats 6.
    const Case cases[] = {
        {{108}, -8},                       // 8 frames from 100: snaps
        {{109}, 0},                        // 9 frames: does not
        {{92}, 8},       {{105, 295}, -5}, // start and end both 5 away: the start's target
        {{106, 296}, 4},                   // the end strictly nearer
        {{150}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimelineGeometry::snapAdjustment(map, scene, none, c.candidates), c.adjustment)
            << c.candidates.front();
    }
    // The cursor is a target too, and a selected object is not.
    EXPECT_EQ(TimelineGeometry::snapAdjustment(map, scene, {false, 150}, {147}), 3);
    scene.getLayer(0).objects.front()->selected = true;
    // The selected object 0..99 no longer offers 100, so 104 stays.
    EXPECT_EQ(TimelineGeometry::snapAdjustment(map, scene, none, {104}), 0);
}

TEST_F(TimelineSceneTest, TheTempoGridSnapsToBeatsOrBarsByDensity)
{
    // 30 fps, 120 bpm: a beat every 15 frames.
    scene.editState.tempoBeatPerMinute = 120.0f;
    scene.editState.tempoBeatTime = 4;
    // Grid lines at 30 and 45: 37 is 7 from 30, 38 is 7 from 45.
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(map, scene, 37), 30);
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(map, scene, 38), 45);
    // At zoom 2000 beats lie 3 pixels apart: bars of 60 frames (12 pixels) instead.
    Mapping dense = map;
    dense.zoom = 2000;
    // Bars every 60 frames: 80 is 20 from 60, 95 is 25 from 120.
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(dense, scene, 80), 60);
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(dense, scene, 95), 120);
    // One beat per bar, too dense: nothing.
    scene.editState.tempoBeatTime = 1;
    // Bars then fall every 15 frames, 3 pixels at zoom 2000, which is too dense for any line.
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(dense, scene, 80), -1);
    // A broken tempo draws and snaps to nothing.
    scene.editState.tempoBeatPerMinute = 0.0f;
    EXPECT_EQ(TimelineGeometry::findTempoGridFrame(map, scene, 80), -1);
    scene.editState.tempoBeatPerMinute = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(TimelineGeometry::tempoGridLines(map, scene, 0, 1000).empty());
}

TEST_F(TimelineSceneTest, TempoLinesMarkBarsAndFallBackToBarsWhenBeatsAreDense)
{
    scene.editState.tempoBeatPerMinute = 120.0f;
    scene.editState.tempoBeatTime = 4;
    // Frames 0 to 60 hold beats at 0, 15, 30, 45 and 60; the first and last start bars.
    const auto lines = TimelineGeometry::tempoGridLines(map, scene, 0, 60);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].x, 15);
    EXPECT_TRUE(lines[0].bar);
    EXPECT_FALSE(lines[1].bar);
    EXPECT_TRUE(lines[4].bar);
    Mapping dense = map;
    dense.zoom = 2000;
    // Bars at every 60 frames from 0 to 600 make 11 lines, the second 12 pixels in.
    const auto bars = TimelineGeometry::tempoGridLines(dense, scene, 0, 600);
    ASSERT_EQ(bars.size(), 11u);
    EXPECT_EQ(bars[1].x, 12);
    EXPECT_TRUE(std::all_of(bars.begin(), bars.end(), [](const auto& line) { return line.bar; }));
    // With no beats per bar the lines stay but none is a bar.
    scene.editState.tempoBeatTime = 0;
    const auto noBars = TimelineGeometry::tempoGridLines(map, scene, 0, 60);
    EXPECT_TRUE(std::none_of(noBars.begin(), noBars.end(), [](const auto& line) { return line.bar; }));
}

TEST(TimelineGeometryTest, ShiftKeepsOnlyTheLargerMoveInPixels)
{
    // Layer height 20: two layers are 40 pixels.
    EXPECT_TRUE(TimelineGeometry::keepsLayerMove(30, 2, 10000, 20));
    EXPECT_FALSE(TimelineGeometry::keepsLayerMove(50, 2, 10000, 20));
    EXPECT_FALSE(TimelineGeometry::keepsLayerMove(40, 2, 10000, 20)) << "equal: the frame move stays";
    EXPECT_TRUE(TimelineGeometry::keepsLayerMove(-30, -2, 10000, 20));
}

TEST_F(TimelineSceneTest, ABlockDroppedOnAnOccupiedPlaceGoesToTheNearestFreePlace)
{
    // The selected block: one object of 10 frames on layer 0, at 0..9.
    const auto moving = add(0, 0, 9);
    moving->selected = true;
    add(1, 100, 149); // an obstacle on layer 1
    add(2, 100, 109);
    add(2, 114, 200);
    const auto footprint = TimelineGeometry::makeFootprint(Edit::getObjectListRange({moving}));
    struct Case {
        const char* name;
        int layerOffset;
        int64_t wanted;
        bool found;
        int64_t change;
    };
    // The block is 10 frames long. On layer 1 at 95 it would overlap 100..149: start 90 costs -5,
    // start 150 costs +55. At 120 both cost 30 and the right wins. Layer 2's gap 110..113 holds
    // only 4 frames, so 90 (-15) beats 201.
    const Case cases[] = {
        {"free place: no change", 0, 50, true, 0},    {"nearer to the left end", 1, 95, true, -5},
        {"nearer to the right end", 1, 145, true, 5}, {"a tie goes right", 1, 120, true, 30},
        {"a gap too narrow", 2, 105, true, -15},
    };
    for (const Case& c : cases) {
        const auto place = TimelineGeometry::findFreePlace(scene, footprint, c.layerOffset, c.wanted, 0, 1000);
        EXPECT_EQ(place.found, c.found) << c.name;
        EXPECT_EQ(place.change, c.change) << c.name;
    }
}

TEST_F(TimelineSceneTest, NoFreePlaceInViewGivesNothing)
{
    const auto moving = add(0, 0, 9);
    moving->selected = true;
    add(1, 0, 2000);
    const auto footprint = TimelineGeometry::makeFootprint(Edit::getObjectListRange({moving}));
    // The obstacle covers the whole range 0 to 1000 passed in, so no place is found.
    const auto place = TimelineGeometry::findFreePlace(scene, footprint, 1, 500, 0, 1000);
    EXPECT_FALSE(place.found);
}

TEST_F(TimelineSceneTest, EdgeAndPointDragsStopAtNeighboursAndMinimumSections)
{
    add(0, 0, 49);
    const auto o = add(0, 100, 199, {20, 60}); // points at 120, 160
    add(0, 250, 300);
    const auto plain = add(1, 100, 199);
    struct Case {
        const char* name;
        int64_t (*clamp)(const Edit::Scene&, const Edit::Object&, int64_t);
        const Edit::Object* object;
        int64_t delta;
        int64_t result;
    };
    const Case cases[] = {
        {"start left stops after the previous end", TimelineGeometry::clampStartDelta, o.get(), -80, -50},
        {"start right stops before the first point", TimelineGeometry::clampStartDelta, o.get(), 40, 19},
        {"start right without points stops at the end", TimelineGeometry::clampStartDelta, plain.get(), 500, 99},
        {"start left without neighbour stops at 0", TimelineGeometry::clampStartDelta, plain.get(), -500, -100},
        {"end right stops before the next start", TimelineGeometry::clampEndDelta, o.get(), 100, 50},
        {"end left keeps two frames after the last point", TimelineGeometry::clampEndDelta, o.get(), -100, -38},
        {"end left without points keeps one frame", TimelineGeometry::clampEndDelta, plain.get(), -500, -99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.clamp(scene, *c.object, c.delta), c.result) << c.name;
    }
    // Points: the last one at most end - 1, any one at least a frame after the previous.
    constexpr auto alone = TimelineGeometry::PointDrag::Alone, withLeft = TimelineGeometry::PointDrag::WithLeft,
                   withRight = TimelineGeometry::PointDrag::WithRight;
    // Point 2 at 160 goes right to at most 198, one before the end, and left to 121, one after
    // point 1; point 1 at 120 goes left to 101. With a part along, point 1 drags the start to 50
    // and point 2 drags the end to 249.
    EXPECT_EQ(TimelineGeometry::clampPointDelta(scene, *o, 2, alone, 100), 38);
    EXPECT_EQ(TimelineGeometry::clampPointDelta(scene, *o, 2, alone, -100), -39);
    EXPECT_EQ(TimelineGeometry::clampPointDelta(scene, *o, 1, alone, -100), -19);
    // With Shift the part on the pressed side moves along, up to the neighbours.
    EXPECT_EQ(TimelineGeometry::clampPointDelta(scene, *o, 1, withLeft, -100), -50);
    EXPECT_EQ(TimelineGeometry::clampPointDelta(scene, *o, 2, withRight, 100), 50);
}

TEST(TimelineGeometryTest, NarrowObjectsTakeOnePixelAndLaterOnesMoveRightOrAreSkipped)
{
    struct Case {
        int64_t l;
        int64_t r;
        bool drawn;
        int64_t outL;
        int64_t outR;
    };
    // A run of objects at a zoom where each is under a pixel.
    const Case run[] = {{10, 10, true, 10, 11},
                        {10, 10, false, 10, 10},
                        {10, 11, false, 10, 11},
                        {10, 12, true, 11, 12},
                        {12, 12, true, 12, 13}};
    int64_t limit = -100000;
    for (const Case& c : run) {
        int64_t l = c.l;
        int64_t r = c.r;
        EXPECT_EQ(TimelineGeometry::placeRun(limit, l, r), c.drawn) << c.l << "," << c.r;
        if (c.drawn) {
            EXPECT_EQ(l, c.outL);
            EXPECT_EQ(r, c.outR);
        }
    }
}

TEST(TimelineGeometryTest, WaveformColumnsTakePeaksOrInterpolate)
{
    // Each point a low (minimum) byte, then a high (maximum) byte.
    const std::vector<uint8_t> samples = {128, 128, 60, 200, 100, 150, 10, 250, 120, 140};
    struct Case {
        double p0;
        double p1;
        bool absolute;
        double hi;
        double lo;
    };
    const Case cases[] = {
        {0.0, 4.0, false, 250.0, 10.0},  // probes 0, 1, 2, 3
        {1.0, 2.0, false, 200.0, 60.0},  // probes 1, 1, 2, 2 (halves away from zero)
        {0.5, 0.9, false, 164.0, 94.0},  // half way from sample 0 to 1
        {4.5, 4.9, false, 134.0, 124.0}, // past the last sample: silence
        {0.0, 4.0, true, 244.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto column = TimelineGeometry::waveformColumn(samples.data(), 5, c.p0, c.p1, c.absolute);
        EXPECT_DOUBLE_EQ(column.hi, c.hi) << c.p0;
        EXPECT_DOUBLE_EQ(column.lo, c.lo) << c.p0;
    }
}

} // namespace
