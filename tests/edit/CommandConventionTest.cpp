/*
 * Holds every edit command to one convention with a table: each row runs a command on a freshly
 * built scene and compares its INFO log lines, prefixed with the namespace and function, and the
 * set of setting-window refreshes it asked for against the row. A second test checks the
 * arithmetic of changeSectionSpaceEvenly and that one undo restores the points. Both use the
 * fixture's build, scene, undo, frames and refreshed.
 */
#include "edit/EditCommandSupport.h"
#include "support/LogCapture.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace EditTest;
namespace Command = Edit::EditCommand;

namespace {

using CommandConventionTest = EditCommandTest;

// Every command's INFO lines and the setting-window refreshes its scope asks for, on a scene
// with [10, 49] (a middle point at 20, selected) on layer 0 and [10, 49] on layer 1.
TEST_F(CommandConventionTest, EachCommandLogsAndRefreshesAsItsRowSays)
{
    // A trace label, the command to run, the expected log lines without prefix and the expected
    // refresh names.
    struct Row {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> log;
        std::set<std::string> refreshes;
    };
    // Refresh sets shared by rows: removals refresh only the time, length changes also the section
    // count, middle-point edits panels, colour and text, and state flags the effect states.
    const std::set<std::string> removal{"time"};
    const std::set<std::string> cut{"section count", "time"};
    const std::set<std::string> sections{"panels", "time", "colour", "text"};
    const std::set<std::string> states{"effect states", "time", "colour"};
    std::vector<std::shared_ptr<Edit::Object>> objects;
    // Sets the edit range to 20..29, inside [10, 49], for the range cut and trim rows.
    const auto range = [] {
        scene().editState.rangeStart = 20;
        scene().editState.rangeEnd = 29;
    };
    // A plain cut logs its copy too, while a range cut logs only itself; forms given an object log
    // its layer and start frame, while frame forms log how many objects they touched.
    const std::vector<Row> rows = {
        {"delete", [] { Command::deleteObject(); }, {"deleteObject|delete object num=1"}, removal},
        {"split", [] { Command::splitObject(30); }, {"splitObject|split object num=1 frame=30"}, removal},
        {"cut", [] { Command::cutObject(false); }, {"cutObject|cut object num=1", "copyObject|copy object num=1"}, cut},
        {"cut a range",
         [&] {
             range();
             Command::cutObject(true);
         },
         {"cutObject|cut range object num=1"},
         cut},
        {"trim",
         [&] {
             range();
             Command::trimObject();
         },
         {"trimObject|clip object num=1"},
         cut},
        // Wide log texts reach the log in the ANSI code page.
        {"create",
         [] { Command::createObject(blurName, 2, 50); },
         {"createObject|create object [" + System::wideToAnsi(blurName) + "] layer=2 frame=50"},
         removal},
        {"middle point of an object",
         [&] { Command::createSection(objects[0], 30); },
         {"createSection|create section layer=0 frame=30"},
         sections},
        {"middle point at a frame",
         [] { Command::createSection(30); },
         {"createSection|create section frame=30 num=1"},
         sections},
        {"delete a middle point of an object",
         [&] { Command::deleteSection(objects[0], 1); },
         {"deleteSection|delete section layer=0 frame=10 section=1"},
         sections},
        {"delete a middle point at a frame",
         [] { Command::deleteSection(20); },
         {"deleteSection|delete section frame=20 num=1"},
         sections},
        {"left gap", [] { Command::removeObjectLeftGap(); }, {"removeObjectLeftGap|remove left gap num=1"}, cut},
        {"empty frames",
         [this] {
             // frames = 5 matches length=5 in the expected log line.
             frames = 5;
             Command::insertNullFrame(0);
         },
         {"insertNullFrame|insert null frame length=5"},
         cut},
        {"object length",
         [this] {
             frames = 5;
             Command::changeObjectLength();
         },
         {"changeObjectLength|change object length num=1 length=5"},
         cut},
        {"section length",
         [&] {
             frames = 5;
             Command::changeSectionLength(objects[0], 0);
         },
         {"changeSectionLength|change section length section=0 length=5"},
         cut},
        {"group",
         [&] {
             // Adds layer 1's object to the selection so two objects are grouped.
             scene().editState.selection.addObject(objects[1], scene());
             Command::setGroup();
         },
         {"setGroup|set group object num=2"},
         {}},
        {"ungroup", [] { Command::clearGroup(); }, {"clearGroup|clear group object"}, {}},
        {"hide",
         [&] { Command::setEnableObject({objects[0]}, false); },
         {"setEnableObject|set enable effect num=1 enable=0"},
         states},
        {"lock",
         [&] { Command::setLockObject({objects[0]}, true); },
         {"setLockObject|set lock effect num=1 lock=1"},
         states},
        {"effect enable",
         [&] { Command::setEnableEffect(objects[0], objects[0]->effects[0], false); },
         {"setEnableEffect|set enable effect [" + System::wideToAnsi(videoInputName) + "] layer=0 frame=10 enable=0"},
         states},
        {"effect lock",
         [&] { Command::setLockEffect(objects[0], objects[0]->effects[0], true); },
         {"setLockEffect|set lock effect [" + System::wideToAnsi(videoInputName) + "] layer=0 frame=10 lock=1"},
         states},
        {"clipping",
         [&] { Command::setEnableClippingObject(objects[0], true); },
         {"setEnableClippingObject|set enable clipping layer=0 frame=10 enable=1"},
         sections},
        {"camera",
         [&] { Command::setEnableCameraObject(objects[0], false); },
         {"setEnableCameraObject|set enable camera layer=0 frame=10 enable=0"},
         sections},
        {"even middle points",
         [&] { Command::changeSectionSpaceEvenly(objects[0]); },
         {"changeSectionSpaceEvenly|change section space evenly"},
         cut},
        {"copy", [] { Command::copyObject(); }, {"copyObject|copy object num=1"}, {}},
        {"paste",
         [] {
             // Copied first so the paste has something to place; both lines are expected.
             Command::copyObject();
             Command::pasteObject(3, 0);
         },
         {"copyObject|copy object num=1", "pasteObject|paste object num=1"},
         removal},
        {"duplicate", [] { Command::duplicateObject(); }, {"duplicateObject|duplicate object num=1"}, removal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rebuilt for each row so no row sees an earlier one's changes; index 0 is selected.
        objects = build({{0, 10, 49}, {1, 10, 49}}, {0});
        // Points are relative to the start, so 10 puts the middle point at frame 20.
        objects[0]->points = {10};
        // Cleared so only this row's refreshes are compared.
        refreshed.clear();
        std::vector<std::string> expected;
        for (const std::string& line : row.log) {
            expected.push_back("Edit::EditCommand::" + line);
        }
        Support::LogCapture log;
        row.run();
        EXPECT_EQ(log.of("INFO"), expected);
        EXPECT_EQ(refreshed, row.refreshes);
    }
}

TEST_F(CommandConventionTest, EvenMiddlePointsSplitTheLengthWithOneUndoStep)
{
    struct Case {
        int end;
        std::vector<int> points;
        std::vector<int> after;
    };
    // The expected points split the length into one part more than there are points, rounded down:
    // end 29 gives 30 / 3, so 10 and 20; end 30 gives 31 / 3, still 10; end 99 gives 100 / 4, so
    // 25, 50, 75; end 3 gives 4 / 3, so 1 and 2.
    const Case cases[] = {{29, {3, 25}, {10, 20}},
                          {30, {3, 25}, {10, 20}},
                          {99, {1, 2, 3}, {25, 50, 75}},
                          {9, {}, {}},
                          {3, {1, 2}, {1, 2}}};
    for (const Case& c : cases) {
        const auto objects = build({{0, 0, c.end}}, {});
        objects[0]->points = c.points;
        Command::changeSectionSpaceEvenly(objects[0]);
        EXPECT_EQ(objects[0]->points, c.after) << c.end;
        // One undo must bring back the points the case started with.
        undo().undo();
        EXPECT_EQ(objects[0]->points, c.points) << c.end;
    }
}

} // namespace
