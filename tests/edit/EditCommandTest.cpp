/*
 * Checks the object, section, group, clipboard and switch commands of Edit::EditCommand against
 * the scene's layout and undo history. Most cases go through runCases, which builds a layout, runs
 * one command and compares the resulting layers. It then checks that one undo restores the saved
 * project. The remaining tests drive the fixture's scene by hand. The frame-length dialog is
 * answered through the fixture's frames value or a replaced hook, and LogCapture checks what the
 * commands log.
 */
#include "edit/EditCommandSupport.h"
#include "edit/Group.h"
#include "support/EditHookScript.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace UndoTest;
using namespace EditTest;
namespace Command = Edit::EditCommand;

namespace {

TEST_F(EditCommandTest, ObjectCommands)
{
    // Writes the range fields of the edit state directly, without going through the range
    // commands.
    const auto range = [&](int start, int end) {
        scene().editState.rangeStart = start;
        scene().editState.rangeEnd = end;
    };
    // Traced from the cases: a split frame begins the right part, so 10..19 split at 19 gives
    // 10..18 and 19..19, and a split at the start changes nothing. Cutting the 10-frame object and
    // closing the gap shifts 30..39 to 20..29. createObject on a taken frame starts right after
    // the object there, at 100. It ends at 180, or just before the next object, at 149.
    runCases({
        {"split at the start leaves the object", {{0, 10, 19}}, {0}, [] { Command::splitObject(10); }, {{0, 10, 19}}},
        {"split at the end", {{0, 10, 19}}, {0}, [] { Command::splitObject(19); }, {{0, 10, 18}, {0, 19, 19}}},
        {"cut closes the gap", {{0, 10, 19}, {0, 30, 39}}, {0}, [] { Command::cutObject(true); }, {{0, 20, 29}}},
        {"cut without closing", {{0, 10, 19}, {0, 30, 39}}, {0}, [] { Command::cutObject(false); }, {{0, 30, 39}}},
        {"cut a range from the middle",
         {{0, 0, 99}},
         {0},
         [&] {
             range(30, 59);
             // Frames 30..59 leave the object, and its two outer parts stay where they were.
             Command::cutObject(false);
         },
         {{0, 0, 29}, {0, 60, 99}}},
        {"cut a range and close it",
         {{0, 0, 99}},
         {0},
         [&] {
             range(30, 59);
             // Closing the 30-frame gap pulls 60..99 left to 30..69.
             Command::cutObject(true);
             // The cursor at 80 lay past the gap and moves back by 30, to 50; runCases resets it
             // before comparing, since undo does not restore it.
             EXPECT_EQ(scene().editState.cursorFrame, 50);
         },
         {{0, 0, 29}, {0, 30, 69}},
         80},
        {"trim",
         {{0, 0, 100}, {1, 50, 100}, {2, 40, 50}},
         {0, 1, 2},
         [&] {
             range(30, 60);
             // With the range 30..60, the 0..100 object ends at 30 and the 50..100 object ends at
             // 60, while 40..50, which the range holds whole, is unchanged.
             Command::trimObject();
         },
         {{0, 0, 30}, {1, 50, 60}, {2, 40, 50}}},
        {"create after an object",
         {{0, 0, 99}},
         {},
         [] { Command::createObject(EditTest::blurName, 0, 50); },
         {{0, 0, 99}, {0, 100, 180}}},
        {"create before the next object",
         {{0, 0, 99}, {0, 150, 159}},
         {},
         [] { Command::createObject(EditTest::blurName, 0, 50); },
         {{0, 0, 99}, {0, 100, 149}, {0, 150, 159}}},
    });
}

// Three grouped objects split at frame 50 yield one new group for the left parts and another for
// the right parts, each with three members, and the old group is left with none.
TEST_F(EditCommandTest, SplittingAGroupMakesOneGroupPerSide)
{
    const auto objects = build({{0, 0, 99}, {1, 0, 99}, {2, 0, 99}}, {0, 1, 2});
    Command::setGroup();
    scene().editState.selection.clear();
    // Rebuilding the selection makes all three grouped objects the split's targets.
    for (const auto& object : objects) {
        scene().editState.selection.addObject(object, scene());
    }
    Command::splitObject(50);
    const auto left = scene().getLayer(0).getObject(0)->group;
    // Frame 60 falls in the right part, 50..99, of the layer 0 object.
    const auto right = scene().getLayer(0).getObject(60)->group;
    ASSERT_TRUE(left && right);
    EXPECT_NE(left, right);
    EXPECT_NE(left, objects[0]->group);
    EXPECT_EQ(left->getObjectList(scene()).size(), 3u);
    EXPECT_EQ(right->getObjectList(scene()).size(), 3u);
    EXPECT_TRUE(objects[0]->group->getObjectList(scene()).empty());
}

TEST_F(EditCommandTest, DeleteWithoutTargetsDoesNothing)
{
    build({{0, 0, 9}}, {});
    // The focus object is no target once it left its layer.
    scene().editState.focusObject = std::make_shared<Edit::Object>();
    Support::LogCapture log;
    Command::deleteObject();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(history().steps.empty());
    // The stray focus object is dropped so it does not stay in the edit state.
    scene().editState.focusObject.reset();
}

// The movie on layer 3 spans 0..99 and layer 4 is busy at 50..60, so the two audio objects land on
// layers 5 and 6, one per track.
TEST_F(EditCommandTest, AudioGoesToTheFirstFreeLayersBelowOneObjectPerTrack)
{
    edit().clearProject();
    const auto movie = place(movieInputName, 3, 0, 99);
    place(videoInputName, 4, 50, 60);
    scene().editState.focusObject = movie;
    EXPECT_FALSE(Command::canSeparateAudioObject()) << "a video without audio";
    // Giving the movie input two audio tracks is what lets separation go ahead.
    dynamic_cast<MovieInput&>(*movie->effects.front()).audioTracks = 2;
    ASSERT_TRUE(Command::canSeparateAudioObject());
    const std::string before = saved();

    // The movie keeps its input and gains a video output; each audio object copies the movie
    // input, adds an audio output and records its own track index.
    Command::separateAudioObject();
    const auto names = [](const std::shared_ptr<Edit::Object>& object) {
        std::vector<std::wstring> result;
        for (const auto& effect : object->effects) {
            result.emplace_back(effect->name);
        }
        return result;
    };
    EXPECT_EQ(names(movie), (std::vector<std::wstring>{movieInputName, videoOutputName}));
    for (const int track : {0, 1}) {
        SCOPED_TRACE(track);
        const auto audio = scene().getLayer(5 + track).getObject(0);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->end, 99);
        EXPECT_EQ(names(audio), (std::vector<std::wstring>{movieInputName, audioOutputName}));
        EXPECT_EQ(dynamic_cast<MovieInput&>(*audio->effects.front()).separatedTrack, track);
    }
    // A single undo takes the whole separation back to the saved project.
    undo().undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(EditCommandTest, SectionLengthAndJumpAskTheFrameDialog)
{
    const auto objects = build({{0, 10, 49}}, {0});
    objects[0]->points = {10, 20};
    std::vector<std::pair<std::wstring, int>> asked;
    bool accept = true;
    Support::scriptHooks(edit()).showFrameLengthDialog = [&](const std::wstring& title, int& value) {
        asked.emplace_back(title, value);
        value = frames;
        return accept;
    };
    const std::string before = saved();
    frames = 5;
    // Shrinking section 1 from 10 to 5 frames pulls the later point and the object's end back by
    // 5, giving points {10, 15} and end 44.
    Command::changeSectionLength(objects[0], 1);
    EXPECT_EQ(objects[0]->points, (std::vector<int>{10, 15}));
    EXPECT_EQ(objects[0]->end, 44);
    frames = 30;
    // The dialog starts at the cursor, 0, and its answer 30 becomes the new cursor.
    Command::jumpToTime();
    EXPECT_EQ(scene().editState.cursorFrame, 30);
    EXPECT_EQ(asked, (std::vector<std::pair<std::wstring, int>>{{L"区間の長さを変更", 10}, {L"指定時間に移動", 0}}));
    undo().undo();
    // The cursor jump is not undone, so it is reset by hand before comparing.
    scene().editState.cursorFrame = 0;
    EXPECT_EQ(saved(), before);

    // With the dialog cancelled, neither command changes anything or logs at INFO level.
    accept = false;
    Support::LogCapture log;
    Command::changeSectionLength(objects[0], 0);
    Command::jumpToTime();
    EXPECT_TRUE(log.of("INFO").empty());
    EXPECT_EQ(scene().editState.cursorFrame, 0);
    EXPECT_EQ(objects[0]->points, (std::vector<int>{10, 20}));
}

// clearGroup logs its INFO line even when it finds no targets, yet adds no undo step.
TEST_F(EditCommandTest, UngroupWithoutTargetsLogsButRecordsNothing)
{
    build({{0, 0, 9}}, {});
    Support::LogCapture log;
    Command::clearGroup();
    EXPECT_EQ(log.of("INFO"), std::vector<std::string>{"Edit::EditCommand::clearGroup|clear group object"});
    EXPECT_TRUE(history().steps.empty());
}

// Removing a left gap moves the object back to its predecessor's end, or to 0 for the first
// object. The objects after it on the layer move by the same amount: 10..19 going to 0..9 takes
// 30..39 to 20..29.
TEST_F(EditCommandTest, SectionAndLengthCommands)
{
    runCases({
        {"empty frames move what starts at or after the frame",
         {{0, 100, 120}, {1, 90, 120}},
         {},
         [&] {
             frames = 30;
             // The object starting at 100 moves by 30; the one starting at 90 stays even though it
             // spans frame 100.
             Command::insertNullFrame(100);
         },
         {{0, 130, 150}, {1, 90, 120}}},
        {"empty frames never pass the last frame",
         {{0, 100, Edit::LayerObjectManager::maxFrame - 10}},
         {},
         [&] {
             // The shift is capped at the 10 frames left before maxFrame, so the object moves from
             // 100 to 110.
             frames = 2000000000;
             Command::insertNullFrame(0);
         },
         {{0, 110, Edit::LayerObjectManager::maxFrame}}},
        {"a length of 0 becomes 1",
         {{0, 10, 19}},
         {0},
         [&] {
             // A requested length of 0 gives a one-frame object, 10..10.
             frames = 0;
             Command::changeObjectLength();
         },
         {{0, 10, 10}}},
        {"a length stops before the next object",
         {{0, 10, 19}, {0, 30, 39}},
         {0},
         [&] {
             frames = 100;
             // 100 frames would overlap 30..39, so the end stops at 29.
             Command::changeObjectLength();
         },
         {{0, 10, 29}, {0, 30, 39}}},
        {"left gap of a first object",
         {{0, 10, 19}, {0, 30, 39}},
         {0},
         [] { Command::removeObjectLeftGap(); },
         {{0, 0, 9}, {0, 20, 29}}},
        {"left gap between objects",
         {{0, 0, 9}, {0, 20, 29}, {0, 40, 49}},
         {1},
         [] { Command::removeObjectLeftGap(); },
         {{0, 0, 9}, {0, 10, 19}, {0, 30, 39}}},
    });
}

// Each command finds nothing to do on 0..9 and 10..19 with the second selected. The object touches
// its predecessor, frame 10 is its start, frame 15 is no middle point, and there is no group.
TEST_F(EditCommandTest, CommandsThatChangeNothingLeaveNoStep)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"left gap of an object touching its predecessor", [] { Command::removeObjectLeftGap(); }},
        {"a middle point on the start", [] { Command::createSection(10); }},
        {"deleting inside a section", [] { Command::deleteSection(15); }},
        {"ungroup without groups", [] { Command::clearGroup(); }},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        build({{0, 0, 9}, {0, 10, 19}}, {1});
        run();
        EXPECT_TRUE(history().steps.empty());
    }
}

// Points hold offsets from the start, so sections created at frames 20 and 30 become {10, 20}, and
// frame 10, the start, cannot be deleted.
TEST_F(EditCommandTest, MiddlePointsAndCursorJumps)
{
    const auto objects = build({{0, 10, 49}}, {0});
    Command::createSection(20);
    Command::createSection(30);
    EXPECT_EQ(objects[0]->points, (std::vector<int>{10, 20}));
    EXPECT_TRUE(Command::canDeleteSectionAt(*objects[0], 20));
    EXPECT_FALSE(Command::canDeleteSectionAt(*objects[0], 25));
    EXPECT_FALSE(Command::canDeleteSectionAt(*objects[0], 10));
    EXPECT_TRUE(Command::canAddSectionAt(*objects[0], 25));
    scene().editState.focusObject = objects[0];
    struct Jump {
        int from;
        bool next;
        int to;
    };
    // Next jumps visit the start, each point frame, then the end 49, and stop there. Previous
    // jumps walk back the same way and stop at the start. A cursor at 60, past the object, goes
    // back to its end.
    for (const Jump j : {Jump{0, true, 10}, Jump{10, true, 20}, Jump{35, true, 49}, Jump{49, true, 49},
                         Jump{60, false, 49}, Jump{25, false, 20}, Jump{20, false, 10}, Jump{10, false, 10}}) {
        SCOPED_TRACE(j.from);
        scene().editState.cursorFrame = j.from;
        j.next ? Command::jumpToNextSection() : Command::jumpToPreviousSection();
        EXPECT_EQ(scene().editState.cursorFrame, j.to);
    }
    // Deleting the point at frame 20 removes offset 10 and leaves offset 20 as it was.
    Command::deleteSection(20);
    EXPECT_EQ(objects[0]->points, (std::vector<int>{20}));
    undo().undo();
    EXPECT_EQ(objects[0]->points, (std::vector<int>{10, 20}));
}

// The first object is a media object; the second is created as a blur and given a second blur
// effect, so both hold two effects.
TEST_F(EditCommandTest, EnableAndLockFollowTheObjectKind)
{
    const auto objects = build({{0, 0, 9}}, {});
    const auto filter = [&] {
        auto section = edit().createUpdateSection();
        section.layersChanged = true;
        auto object = section.getScene().createObject(EditTest::blurName, 1, 0, 9);
        object->addEffectByName(EditTest::blurName);
        return object;
    }();
    // Disabling reaches only the first effect of the media object but every effect of the filter
    // object, while locking reaches all effects; each call adds its own undo step.
    Command::setEnableObject({objects[0], filter}, false);
    EXPECT_TRUE(objects[0]->effects[0]->disabled);
    EXPECT_FALSE(objects[0]->effects[1]->disabled) << "a media object disables its input only";
    EXPECT_TRUE(filter->effects[0]->disabled && filter->effects[1]->disabled);
    Command::setLockObject({objects[0]}, true);
    EXPECT_TRUE(objects[0]->effects[0]->locked && objects[0]->effects[1]->locked);
    undo().undo();
    undo().undo();
    EXPECT_FALSE(objects[0]->effects[0]->disabled || objects[0]->effects[0]->locked || filter->effects[1]->disabled);
}

// A click on one object's switch reaches the other targets only when the UI says Ctrl was held
// and the clicked object is one of them.
TEST_F(EditCommandTest, AClickedSwitchReachesTheTargetsOnlyWithCtrlOnATarget)
{
    using Reach = Command::ClickReach;
    // Objects 0 and 1 are selected in every case, object 2 never.
    const struct {
        const char* what;
        int clicked;
        Reach reach;
        std::vector<bool> reached;
    } cases[] = {
        {"a selected object with Ctrl: every selected one", 0, Reach::withTargets, {true, true, false}},
        {"a selected object without Ctrl: itself", 1, Reach::object, {false, true, false}},
        {"an unselected object with Ctrl: itself", 2, Reach::withTargets, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto objects = build({{0, 0, 9}, {1, 0, 9}, {2, 0, 9}}, {0, 1});
        // Both switches use the same reach, so the disabled and locked flags are checked against
        // one expectation.
        Command::setEnableClickedObject(objects[c.clicked], false, c.reach);
        Command::setLockClickedObject(objects[c.clicked], true, c.reach);
        std::vector<bool> disabled;
        std::vector<bool> locked;
        for (const auto& object : objects) {
            disabled.push_back(object->effects[0]->disabled);
            locked.push_back(object->effects[0]->locked);
        }
        EXPECT_EQ(disabled, c.reached);
        EXPECT_EQ(locked, c.reached);
    }
}

// A paste at layer 5, frame 20 finds 15..24 in the way and starts at 25. Duplicating goes to the
// first layer below that is free over the object's span, skipping layer 1, whose 5..6 overlaps
// 0..9. The last case pastes at the cursor, 100, keeping the two-layer spacing of layers 2 and 4
// as layers 4 and 6.
TEST_F(EditCommandTest, ClipboardCommands)
{
    runCases({
        {"paste moves right past a busy span",
         {{2, 0, 9}, {5, 15, 24}},
         {0},
         [] {
             Command::copyObject();
             Command::pasteObject(5, 20);
         },
         {{2, 0, 9}, {5, 15, 24}, {5, 25, 34}}},
        {"duplicate goes to the free layer below",
         {{0, 0, 9}},
         {0},
         [] { Command::duplicateObject(); },
         {{0, 0, 9}, {1, 0, 9}}},
        {"duplicate skips a busy layer",
         {{0, 0, 9}, {1, 5, 6}},
         {0},
         [] { Command::duplicateObject(); },
         {{0, 0, 9}, {1, 5, 6}, {2, 0, 9}}},
        {"paste from the cursor below the copied layers",
         {{2, 10, 40}, {4, 10, 40}},
         {0, 1},
         [] {
             Command::copyObject();
             Command::pasteObject();
         },
         {{2, 10, 40}, {4, 10, 40}, {4, 100, 130}, {6, 100, 130}},
         100},
    });
}

// Each paste of grouped objects gets a group of its own, apart from the source group, which keeps
// its two members. Undo and redo of the second paste keep its two objects in one group.
TEST_F(EditCommandTest, EachPasteMakesItsOwnGroup)
{
    const auto objects = build({{0, 0, 9}, {1, 0, 9}}, {0, 1});
    Command::setGroup();
    Command::copyObject();
    Command::pasteObject(0, 100);
    Command::pasteObject(0, 200);
    const auto first = scene().getLayer(0).getObject(100)->group;
    const auto second = scene().getLayer(0).getObject(200)->group;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first, objects[0]->group);
    EXPECT_EQ(scene().getLayer(1).getObject(100)->group, first);
    EXPECT_EQ(objects[0]->group->getMembers().size(), 2u);
    undo().undo();
    EXPECT_FALSE(scene().getLayer(0).getObject(200));
    undo().redo();
    EXPECT_EQ(scene().getLayer(1).getObject(200)->group, scene().getLayer(0).getObject(200)->group);
}

} // namespace
