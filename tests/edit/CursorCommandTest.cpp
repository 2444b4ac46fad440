/*
 * Exercises the cursor-driven commands of Edit::EditCommand on scenes built by
 * EditCommandTest::build. The pure range helpers are tested first. The rest call commands that
 * read and write scene().editState (cursorFrame, focusObject, the frame range) directly. Each test
 * sets the cursor or focus, calls a command, and checks the edit state, the events heard or the
 * undo history.
 */
#include "edit/EditCommandSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "event/EventInstance.h"

#include <gtest/gtest.h>

#include <vector>

using namespace UndoTest;
using namespace EditTest;
namespace Command = Edit::EditCommand;

namespace {

// Traced from the cases: rangeForStartAt keeps the current end when it is at or after the cursor,
// and otherwise uses the last frame. With cursor 600 and last frame 500, that fallback end lies
// before the start, so the pair comes back ordered as {500, 600}.
TEST(FrameRange, SettingOneEndKeepsTheOtherOnlyOnItsSide)
{
    const struct {
        int cursor;
        int current;
        int last;
        Command::FrameRange start;
    } starts[] = {
        {100, -1, 500, {100, 500}}, // no end: the scene's last frame
        {100, 300, 500, {100, 300}}, {100, 100, 500, {100, 100}},
        {100, 50, 500, {100, 500}}, // the end lies before the new start
        {600, -1, 500, {500, 600}}, // past the last frame the two change places
    };
    for (const auto& c : starts) {
        EXPECT_EQ(Command::rangeForStartAt(c.cursor, c.current, c.last), c.start) << c.cursor << " " << c.current;
    }
    // rangeForEndAt keeps the current start only when it is set and not above the new end;
    // otherwise the range starts at 0, so cursor 50 with start 100 gives {0, 50}.
    const struct {
        int cursor;
        int current;
        Command::FrameRange end;
    } ends[] = {
        {50, 100, {0, 50}}, // the start lies above the new end
        {50, -1, {0, 50}},
        {50, 20, {20, 50}},
        {50, 50, {50, 50}},
    };
    for (const auto& c : ends) {
        EXPECT_EQ(Command::rangeForEndAt(c.cursor, c.current), c.end) << c.cursor << " " << c.current;
    }
}

// The scene's only object spans 0..500, so 500 is the last frame used whenever no end is set.
TEST_F(EditCommandTest, RangeKeysReachTheListenersOncePerChange)
{
    build({{0, 0, 500}}, {});
    std::vector<std::pair<int, int>> heard;
    // Registered in its constructor, the listener records every FrameRangeSelection event for the
    // rest of the test; it writes into the vector declared before it, which outlives it.
    struct Listener : Event::EventInstance {
        explicit Listener(Event::EventService& events, std::vector<std::pair<int, int>>& heard) : EventInstance(events)
        {
            addListener<Event::ListenerType::FrameRangeSelection>(
                [&heard](int start, int end) { heard.emplace_back(start, end); });
        }
    } listener(edit().getEvents(), heard);
    scene().editState.cursorFrame = 100;
    Command::setRangeStartAtCursor();
    scene().editState.cursorFrame = 50;
    // The current start 100 lies above the new end 50, so the range becomes {0, 50}.
    Command::setRangeEndAtCursor();
    Command::setRangeEndAtCursor(); // unchanged: nobody hears it
    EXPECT_TRUE(Command::isRangeSet());
    Command::jumpToRangeEnd();
    EXPECT_EQ(scene().editState.cursorFrame, 50);
    // Only the first clear is heard, as (-1, -1); the second finds nothing to clear.
    Command::clearRange();
    Command::clearRange();
    // With no range set, the jumps fall back to the scene's last frame and to frame 0.
    Command::jumpToRangeEnd();
    EXPECT_EQ(scene().editState.cursorFrame, 500);
    Command::jumpToRangeStart();
    EXPECT_EQ(scene().editState.cursorFrame, 0);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{100, 500}, {0, 50}, {-1, -1}}));
}

// At frame 60 only the layer 0 object (0..99) and the layer 2 object (50..150) lie under the
// cursor, so repeated calls alternate between them and never reach layer 1.
TEST_F(EditCommandTest, TabCyclesTheObjectsStackedAtTheCursor)
{
    const auto objects = build({{0, 0, 99}, {1, 200, 299}, {2, 50, 150}}, {});
    scene().editState.cursorFrame = 60;
    const std::vector<int> expected{0, 2, 0, 2};
    for (const int layer : expected) {
        Command::focusObjectAtCursor();
        ASSERT_TRUE(scene().editState.focusObject);
        EXPECT_EQ(scene().editState.focusObject->layer, layer);
    }
    EXPECT_EQ(scene().editState.cursorFrame, 60) << "the cursor stays";
    // Nothing at the cursor: the focus stays.
    scene().editState.cursorFrame = 170;
    // Frame 170 lies between the layer 2 and layer 1 objects; the focus left by the loop is the
    // layer 2 one.
    Command::focusObjectAtCursor();
    EXPECT_EQ(scene().editState.focusObject, objects[2]);
}

// Next and previous step within the focus object's layer and put the cursor on the new object's
// start, e.g. 40 for the 40..49 object.
TEST_F(EditCommandTest, NextAndPreviousObjectStopAtTheLayerEnds)
{
    const auto objects = build({{0, 0, 9}, {0, 20, 29}, {0, 40, 49}}, {});
    scene().editState.focusObject = objects[1];
    Command::focusNextObject();
    EXPECT_EQ(scene().editState.focusObject, objects[2]);
    EXPECT_EQ(scene().editState.cursorFrame, 40);
    Command::focusNextObject();
    EXPECT_EQ(scene().editState.focusObject, objects[2]) << "the last object stays";
    Command::focusPreviousObject();
    Command::focusPreviousObject();
    EXPECT_EQ(scene().editState.focusObject, objects[0]);
    EXPECT_EQ(scene().editState.cursorFrame, 0);
    Command::focusPreviousObject();
    EXPECT_EQ(scene().editState.focusObject, objects[0]) << "the first object stays";
    // Without a focus object there is nothing to step from, and none is chosen.
    scene().editState.focusObject.reset();
    Command::focusNextObject();
    EXPECT_FALSE(scene().editState.focusObject);
}

// Both objects are targets. Each toggle sets every target to the opposite of the first one's
// state, so the enabled second object follows the disabled first. Each toggle leaves one undo
// step.
TEST_F(EditCommandTest, ShowHideFollowsTheFirstTarget)
{
    const auto objects = build({{0, 0, 9}, {1, 0, 9}}, {0, 1});
    objects[0]->effects.front()->disabled = true;
    Command::toggleTargetObjectsEnabled();
    EXPECT_FALSE(objects[0]->effects.front()->disabled);
    EXPECT_FALSE(objects[1]->effects.front()->disabled);
    Command::toggleTargetObjectsEnabled();
    EXPECT_TRUE(objects[0]->effects.front()->disabled);
    EXPECT_TRUE(objects[1]->effects.front()->disabled);
    EXPECT_EQ(history().steps.size(), 2u);
}

} // namespace
