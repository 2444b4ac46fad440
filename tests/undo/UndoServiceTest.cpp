/*
 * Exercises the undo service's history through the shared fixture: redo steps dropped by a new
 * change, the undo limit trimming the oldest steps, one history per scene, restores that fail
 * leaving no trace, the modified flag across saves, and text undo limited to one effect item. Each
 * change runs inside an update section where beginUndo opens a step and the object or effect is
 * pushed before it is edited. The tests show that the step is kept, when the section goes out of
 * scope, only if something actually changed.
 */
#include "edit/EditCommand.h"
#include "effect/item/EffectItemNumber.h"
#include "support/EditHookScript.h"
#include "support/LogCapture.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace UndoTest;

namespace {

using UndoServiceTest = UndoFixture;

// Moves the object one frame right as one committed step.
void moveRight(const std::shared_ptr<Edit::Object>& object)
{
    auto section = System::Singleton<Edit::EditService>::get().createUpdateSection();
    section.beginUndo();
    // The push comes before the edits so the captured state is the one undo returns to; the step
    // closes when the section is destroyed at the end of the function.
    System::Singleton<Undo::UndoService>::get().pushObjectUpdate(object);
    ++object->start;
    ++object->end;
    section.layersChanged = true;
}

TEST_F(UndoServiceTest, HistoryKeepsRedoStepsOnlyUntilTheNextChange)
{
    const auto object = objectAt(3, 200);
    moveRight(object);
    moveRight(object);
    undo().undo();
    undo().undo();
    // Two moves took start from 200 to 202, and the two undos brought it back to 200.
    EXPECT_EQ(object->start, 200);
    {
        // Pushed and put back: nothing changed, no step, the redo steps stay.
        auto section = edit().createUpdateSection();
        section.beginUndo();
        undo().pushObjectUpdate(object);
    }
    // Both undone moves are still there to redo, because the empty section added no step.
    EXPECT_EQ(history().steps.size(), 2u);
    EXPECT_EQ(history().undoneCount, 2);
    moveRight(object);
    // The new move drops both undone steps and becomes the only step, so nothing is left to redo.
    EXPECT_EQ(history().steps.size(), 1u);
    EXPECT_EQ(history().undoneCount, 0);
    EXPECT_TRUE(undo().isModified());
}

TEST_F(UndoServiceTest, UndoMaxLimitsTheStepsKept)
{
    struct Case {
        int undoMax;
        size_t kept;
    };
    // Four moves with a limit of 3 keep three steps, while limits of 0 and -1 keep none.
    for (const Case c : {Case{3, 3u}, Case{0, 0u}, Case{-1, 0u}}) {
        SCOPED_TRACE(c.undoMax);
        // The history is emptied by hand so each case starts clean whatever limit the previous
        // case left.
        history().steps.clear();
        history().undoneCount = 0;
        undo().setUndoMax(c.undoMax);
        const auto object = objectAt(3, 200);
        for (int i = 0; i < 4; ++i) {
            moveRight(object);
        }
        EXPECT_EQ(history().steps.size(), c.kept);
        undo().undo();
        undo().undo();
        undo().undo();
        // With 3 steps kept, three undos take start from 204 to 201; with none kept, undo does
        // nothing and start stays 204.
        EXPECT_EQ(object->start, 204 - static_cast<int>(c.kept)) << "the oldest step went";
        while (history().undoneCount > 0) {
            undo().redo();
        }
        EXPECT_EQ(object->start, 204);
        // Resetting to the sample's 200..259 span lets the next case start from the same object.
        object->start = 200;
        object->end = 259;
    }
}

TEST_F(UndoServiceTest, UndoAndRedoWithNothingToDoLogNothing)
{
    Support::LogCapture log;
    undo().undo();
    undo().redo();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(history().steps.empty());
}

TEST_F(UndoServiceTest, EachSceneKeepsItsOwnHistory)
{
    const auto first = objectAt(3, 200);
    moveRight(first);
    undo().undo();
    // The hook answers the scene dialog as accepted, so createScene goes ahead without showing a
    // window.
    Support::scriptHooks(edit()).showSceneDialog = [](const std::wstring&, Edit::SceneSettings&, bool) { return true; };
    Edit::SceneSettings settings;
    settings.name = L"second";
    ASSERT_TRUE(edit().getSceneCommands().createScene(settings));
    const auto second = [&] {
        auto section = edit().createUpdateSection();
        section.layersChanged = true;
        return section.getScene().createObject(EditTest::blurName, 0, 0, 9);
    }();
    moveRight(second);
    undo().undo();
    undo().redo();
    // The second object started at 0; its move, undone and then redone, leaves start at 1.
    EXPECT_EQ(second->start, 1);
    EXPECT_EQ(first->start, 200) << "the first scene's undone step stays undone";
    // Going back to scene 0 brings back its history, where the earlier undone move can still be
    // redone.
    edit().updateScene(0);
    undo().redo();
    EXPECT_EQ(first->start, 201);
}

// An item whose restore always fails, as an effect whose items changed would.
class FailingItem : public Undo::UndoItem {
public:
    bool commit() override { return true; }
    void captureBefore() override {}
    void captureAfter() override {}
    // Both directions throw, so the failure comes after the object update has already been
    // restored.
    void undo(Edit::UpdateSection&) override { throw std::runtime_error("different number of items."); }
    void redo(Edit::UpdateSection&) override { throw std::runtime_error("different number of items."); }
};

TEST_F(UndoServiceTest, AFailedRestoreLeavesModelAndHistoryAsTheyWere)
{
    const auto object = objectAt(3, 200);
    {
        auto section = edit().createUpdateSection();
        section.beginUndo();
        // Undo runs the items backwards: the object is restored first, then the failure comes.
        undo().pushItem(std::make_unique<FailingItem>());
        undo().pushObjectUpdate(object);
        object->start = 300;
        object->end = 359;
        section.layersChanged = true;
    }
    // The saved project text before the undo is the reference that the failed undo must leave
    // unchanged.
    const std::string after = saved();
    EXPECT_THROW(undo().undo(), std::runtime_error);
    EXPECT_EQ(saved(), after);
    EXPECT_EQ(history().undoneCount, 0);
    // The object is still found at its moved start of 300, as the same pointer it was before.
    EXPECT_EQ(objectAt(3, 300), object);
}

TEST_F(UndoServiceTest, SavingClearsTheModifiedFlagButABackupDoesNot)
{
    moveRight(objectAt(3, 200));
    ASSERT_TRUE(undo().isModified());
    // saved() writes with the backup flag set.
    saved();
    EXPECT_TRUE(undo().isModified()) << "a backup is not a save";
    // Passing false makes this a real save, which clears the flag.
    EXPECT_TRUE(edit().getProjectCommands().saveProject((install.data() / "real.svp2").wstring(), false));
    EXPECT_FALSE(undo().isModified());
    undo().undo();
    EXPECT_FALSE(undo().isModified()) << "undo leaves the flag alone";
}

TEST_F(UndoServiceTest, TextUndoTakesOnlyStepsOfThatItemAlone)
{
    const auto object = objectAt(3, 200);
    const auto effect = object->effects.front();
    auto& value = *effect->items.front();
    // Each call is one step: the effect is pushed, then the first value of its first item is set.
    const auto change = [&](int key) {
        auto section = System::Singleton<Edit::EditService>::get().createUpdateSection();
        section.beginUndo();
        undo().pushEffectUpdate(effect);
        value.to<Effect::EffectItemNumber>().values[0] = key;
    };
    change(50);
    moveRight(object);
    // The newest step is the move rather than a step of this item alone, so the text undo leaves
    // the history as it is.
    undo().undoText(value);
    EXPECT_EQ(history().undoneCount, 0) << "a move blocks the text undo";
    undo().undo();
    // Once the move is undone, the next step back is the change of this item, so both steps end up
    // undone and the value returns to the sample's 0.
    undo().undoText(value);
    EXPECT_EQ(history().undoneCount, 2);
    EXPECT_EQ(value.to<Effect::EffectItemNumber>().values[0], 0);
    undo().redoText(value);
    EXPECT_EQ(history().undoneCount, 1);
    // The next step to redo is the move, which the text redo passes over.
    undo().redoText(value);
    EXPECT_EQ(history().undoneCount, 1) << "the move is no text step";
    undo().redo();
    EXPECT_EQ(history().undoneCount, 0);
}

TEST_F(UndoServiceTest, AnEffectStepStoresOnlyTheChangedItems)
{
    const auto object = objectAt(0, 0);
    const auto effect = object->effects.front();
    {
        auto section = edit().createUpdateSection();
        section.beginUndo();
        undo().pushEffectUpdate(effect);
        // Only item 1 changes, so the step holds item 1 alone and item 0 is not part of it.
        effect->items[1]->fromString("0");
    }
    ASSERT_EQ(history().steps.size(), 1u);
    EXPECT_TRUE(Undo::UndoService::isSingleEffectItemStep(history().steps.front(), *effect->items[1]));
    EXPECT_FALSE(Undo::UndoService::isSingleEffectItemStep(history().steps.front(), *effect->items[0]));
}

} // namespace
