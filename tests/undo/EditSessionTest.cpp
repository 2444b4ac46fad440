/*
 * Runs a sequence of edit commands over one fixture scene and checks each step by saving the file
 * text before and after, then undoing and redoing. Steps run in order and later ones work on the
 * result of earlier ones, so reordering or removing a step changes what the next one finds. Script
 * hooks answer the dialogs and the pointer query that some commands ask for, using variables the
 * steps set.
 */
#include "edit/EditCommand.h"
#include "edit/Group.h"
#include "effect/movement/MovementCatalog.h"
#include "support/EditHookScript.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace UndoTest;
using EditTest::Position;
namespace Command = Edit::EditCommand;

namespace {

using EditSessionTest = UndoFixture;

struct Step {
    const char* name;
    std::function<void()> run;
    // The cursor as the step finds it; it is saved, but no command records it.
    int cursor = 0;
    // Sets up what no command changes, before the step's "before" text is taken.
    std::function<void()> prepare = {};
};

Position& positionOf(const std::shared_ptr<Edit::Object>& object)
{
    // The object's first effect must be a Position; otherwise the reference cast throws
    // std::bad_cast.
    return dynamic_cast<Position&>(*object->effects.front());
}

// Every command of one editing session is one undo step: undo gives back the file text from
// before it, redo the text from after it, and the session goes on from there.
TEST_F(EditSessionTest, EveryCommandUndoesAndRedoesToTheSameFileText)
{
    int frames = 0;
    std::optional<std::pair<int, int>> pointer;
    // The length dialog answers with whatever frames holds when it opens, so a step sets frames
    // before running its command.
    Support::scriptHooks(edit()).showFrameLengthDialog = [&](const std::wstring&, int& value) {
        value = frames;
        return true;
    };
    // Empty unless a step sets it; the pointer paste step sets it only around its own command.
    Support::scriptHooks(edit()).getPointerPosition = [&] { return pointer; };
    // The number dialog always answers 9.0 and reports that it was accepted.
    Support::scriptHooks(edit()).showInputNumberDialog = [](const std::wstring&, const std::wstring&, double& value,
                                                            double, double) {
        value = 9.0;
        return true;
    };
    // Looked up on every call, because the filter object exists only from the step that creates it
    // onward.
    const auto filter = [] { return objectAt(9, 0); };
    auto& state = scene().editState;

    const Step steps[] = {
        {"split a grouped object",
         [&] {
             select({objectAt(0, 0), objectAt(1, 10)});
             Command::splitObject(40);
         }},
        {"cut a range and close the gap",
         [&] {
             select({objectAt(2, 0), objectAt(2, 120)});
             state.rangeStart = 20;
             state.rangeEnd = 29;
             Command::cutObject(true);
         }},
        {"trim to a range",
         [&] {
             select({objectAt(3, 200)});
             state.rangeStart = 210;
             state.rangeEnd = 239;
             Command::trimObject();
         }},
        {"paste at the cursor", [&] { Command::pasteObject(); }, 300},
        {"paste at the pointer",
         [&] {
             // Reset right after the paste so that later steps see no pointer.
             pointer = std::pair(2, 5);
             Command::pasteObject();
             pointer.reset();
         }},
        {"duplicate into free room",
         [&] {
             select({objectAt(0, 0)});
             Command::duplicateObject();
         }},
        {"add a middle point",
         [&] {
             select({objectAt(0, 0), objectAt(2, 0)});
             Command::createSection(5);
         }},
        {"delete a middle point",
         [&] {
             select({objectAt(0, 0)});
             Command::deleteSection(5);
         }},
        {"change the length",
         [&] {
             select({objectAt(0, 0)});
             frames = 25;
             Command::changeObjectLength();
         }},
        {"group",
         [&] {
             select({objectAt(0, 0), objectAt(2, 0), objectAt(3, 200)});
             Command::setGroup();
         }},
        {"ungroup",
         [&] {
             select({objectAt(0, 0), objectAt(1, 10)});
             Command::clearGroup();
         }},
        {"insert empty frames",
         [&] {
             frames = 30;
             Command::insertNullFrame(100);
         }},
        {"delete",
         [&] {
             select({objectAt(2, 0)});
             Command::deleteObject();
         }},
        // A new object takes the focus, which is saved but, like the cursor, not recorded.
        {"create a camera control",
         [&] {
             Command::createObject(EditTest::cameraName, 8, 0);
             state.focusObject.reset();
         }},
        {"create a position filter",
         [&] {
             Command::createObject(EditTest::positionName, 9, 0);
             state.focusObject.reset();
         }},
        {"set movement parameters", [&] { Command::setMovementSettings(filter(), positionOf(filter()).x, {4.0}); }, 0,
         [&] { positionOf(filter()).x.setMovement(Effect::findMovement(L"ランダム移動")); }},
        {"link the movement group",
         [&] {
             Position& position = positionOf(filter());
             Command::toggleMovementGroup(filter(), position.position, position.x);
         }},
        {"movement parameter dialog", [&] { Command::showMovementSettingDialog(filter(), positionOf(filter()).y); }},
        {"adjust the layer range",
         [&] {
             select({objectAt(8, 0), filter()});
             Command::adjustLayerRange();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Set before the before text is taken, because the cursor is saved in the text but not
        // recorded by any command.
        state.cursorFrame = step.cursor;
        if (step.prepare) {
            // prepare runs before the before text, so a change it makes, such as giving the
            // filter's x a movement, is part of both texts and not of the step.
            step.prepare();
        }
        // saved() gives the whole file text, so before and after compare everything that would be
        // written, not only the objects the command touched.
        const std::string before = saved();
        const size_t count = history().steps.size();
        step.run();
        const std::string after = saved();
        // A command that changed nothing would make the undo checks pass trivially, so the text
        // must differ.
        ASSERT_NE(before, after);
        EXPECT_EQ(history().steps.size(), count + 1);
        undo().undo();
        EXPECT_EQ(saved(), before);
        undo().redo();
        EXPECT_EQ(saved(), after);
        // After redo no step is left undone, so the history is back where the command left it.
        EXPECT_EQ(history().undoneCount, 0);
        // The range is cleared after every step, so it affects only the steps that set it.
        state.rangeStart = state.rangeEnd = -1;
    }
}

} // namespace
