/*
 * Tests the edit commands that set movement parameters, link movement groups, adjust layer ranges
 * and toggle display switches. For each one it checks the INFO log line, the refresh scopes
 * requested, whether an undo step is recorded, and that undo restores the earlier state. The
 * fixture starts from a cleared project and holds the display-settings singleton for the whole
 * test, so the display commands have somewhere to store their values.
 */
#include "edit/EditCommandSupport.h"
#include "effect/movement/MovementCatalog.h"
#include "render/context/DisplaySettings.h"
#include "support/EditHookScript.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace EditTest;
namespace Command = Edit::EditCommand;

namespace {

class SettingCommandTest : public EditCommandTest {
protected:
    SettingCommandTest() { edit().clearProject(); }

    // Assumes the object's first effect is a Position. The reference dynamic_cast throws
    // std::bad_cast otherwise.
    static Position& positionOf(const std::shared_ptr<Edit::Object>& object)
    {
        return dynamic_cast<Position&>(*object->effects.front());
    }
    // Only valid for objects that have a layer-range item, such as the cameras placed here.
    static int rangeOf(const std::shared_ptr<Edit::Object>& object) { return object->getLayerRangeItem()->value; }

    System::SingletonHolder<Render::DisplaySettings> display;
};

// Each command's log line, the refreshes its scope asks for and whether it records a step.
TEST_F(SettingCommandTest, CommandsLogRefreshAndRecordAsTheirRowSays)
{
    // Each row pairs a command with its expected INFO lines, its set of refresh scopes, and
    // whether it adds one undo step. The layer-range command logs nothing at INFO, and the display
    // switches record no step.
    struct Row {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> log;
        std::set<std::string> refreshes;
        bool undoable;
    };
    std::shared_ptr<Edit::Object> filter;
    std::shared_ptr<Edit::Object> camera;
    const std::vector<Row> rows = {
        {"movement settings",
         [&] { Command::setMovementSettings(filter, positionOf(filter).x, {3.0}); },
         {"Edit::EditCommand::setMovementSettings|set movement settings layer=1 frame=10"},
         {"time"},
         true},
        {"movement group",
         [&] { Command::toggleMovementGroup(filter, positionOf(filter).position, positionOf(filter).x); },
         {"Edit::EditCommand::toggleMovementGroup|toggle move group layer=1 frame=10"},
         {"panels", "time", "colour", "text"},
         true},
        {"layer range",
         [&] {
             scene().editState.selection.addObject(camera, scene());
             scene().editState.selection.addObject(filter, scene());
             Command::adjustLayerRange();
         },
         {},
         {"effect states", "time", "colour"},
         true},
        {"xy grid",
         [] { Command::setGridXY(true); },
         {"Edit::EditCommand::setGridXY|set xy grid enable=1"},
         {"time"},
         false},
        {"camera grid",
         [] { Command::setCameraGrid(false); },
         {"Edit::EditCommand::setCameraGrid|set camera grid enable=0"},
         {"time"},
         false},
        {"free view",
         [] { Command::setCameraFreeView(true); },
         {"Edit::EditCommand::setCameraFreeView|set camera free view enable=1"},
         {"time"},
         false},
        {"clipping view",
         [] { Command::setVisibleClippingObjectView(false); },
         {"Edit::EditCommand::setVisibleClippingObjectView|set visible clipping object enable=0"},
         {"time"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        edit().clearProject();
        // Every row rebuilds the same layout: a camera on layer 0 over frames 0–99 and a position
        // filter on layer 1 starting at frame 10. That is why the log lines read layer=1 frame=10.
        camera = place(cameraName, 0, 0, 99);
        filter = place(positionName, 1, 10, 49);
        // A random movement is set so the movement rows have a parameter to change.
        positionOf(filter).x.setMovement(Effect::findMovement(L"ランダム移動"));
        refreshed.clear();
        Support::LogCapture log;
        row.run();
        EXPECT_EQ(log.of("INFO"), row.log);
        EXPECT_EQ(refreshed, row.refreshes);
        // The project was cleared just before, so an undoable row must leave exactly one step.
        EXPECT_EQ(history().steps.size(), row.undoable ? 1u : 0u);
    }
}

TEST_F(SettingCommandTest, MovementSettingsFollowALinkedGroup)
{
    const auto object = place(positionName, 0, 10, 49);
    Position& effect = positionOf(object);
    effect.x.setMovement(Effect::findMovement(L"ランダム移動"));
    effect.x.params = {15.0};

    // With the group unlinked, only x takes the new parameter and y keeps its empty list.
    Command::setMovementSettings(object, effect.x, {3.0});
    EXPECT_EQ(effect.x.params, std::vector<double>{3.0});
    EXPECT_TRUE(effect.y.params.empty()) << "an unlinked group leaves the other members alone";

    effect.position.linked = true;
    // Once linked, setting x's own parameters copies them to y, so both hold 3.0 before the dialog
    // runs.
    Command::setMovementSettings(object, effect.x, effect.x.params);
    Support::scriptHooks(edit()).showInputNumberDialog = [](const std::wstring& title, const std::wstring& label,
                                                            double& value, double, double) {
        EXPECT_EQ(title, L"ランダム移動");
        EXPECT_EQ(label, L"設定値");
        EXPECT_EQ(value, 3.0);
        value = 42.0;
        return true;
    };
    // The dialog is shown with the movement's name and x's current value. The accepted 42 is
    // written to every linked member.
    Command::showMovementSettingDialog(object, effect.x);
    EXPECT_EQ(effect.x.params, std::vector<double>{42.0});
    EXPECT_EQ(effect.y.params, std::vector<double>{42.0});

    // One undo reverts the whole dialog change on both members, back to 3.0.
    undo().undo();
    EXPECT_EQ(effect.x.params, std::vector<double>{3.0});
    EXPECT_EQ(effect.y.params, std::vector<double>{3.0});
}

TEST_F(SettingCommandTest, MovementDialogCancelledOrWithoutParametersDoesNothing)
{
    const auto object = place(positionName, 0, 10, 49);
    Position& effect = positionOf(object);
    int asked = 0;
    Support::scriptHooks(edit()).showInputNumberDialog = [&](const std::wstring&, const std::wstring&, double&, double,
                                                             double) {
        ++asked;
        return false;
    };
    Support::LogCapture log;
    // y still has its default movement, which takes no parameter, so the dialog is never asked.
    Command::showMovementSettingDialog(object, effect.y);
    EXPECT_EQ(asked, 0) << "the linear movement takes no parameter";
    effect.x.setMovement(Effect::findMovement(L"ランダム移動"));
    // Here the dialog is asked once and cancelled, which leaves no log line and no step.
    Command::showMovementSettingDialog(object, effect.x);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log.of("INFO").empty());
    EXPECT_TRUE(history().steps.empty());
}

TEST_F(SettingCommandTest, LinkingAGroupHandsTheItemsMovementToTheOthers)
{
    const auto object = place(positionName, 0, 10, 49);
    // A point at 15 splits the object into two sections, giving three key values.
    object->points = {15};
    Position& effect = positionOf(object);
    effect.x.setMovement(Effect::findMovement(L"ランダム移動"));
    effect.x.flags = Effect::EffectItemNumber::Flags(Effect::EffectItemNumber::Flag::accelerate);
    effect.x.params = {7.0};
    effect.x.curve = {0.25, 0.75};
    const auto yBefore = effect.y.clone();

    // Linking copies x's movement, flags, parameters and curve to y, and resizes y's key values to
    // the object's boundaries.
    Command::toggleMovementGroup(object, effect.position, effect.x);
    EXPECT_TRUE(effect.position.linked);
    EXPECT_EQ(effect.y.movement, effect.x.movement);
    EXPECT_EQ(effect.y.flags, effect.x.flags);
    EXPECT_EQ(effect.y.params, effect.x.params);
    EXPECT_EQ(effect.y.curve, effect.x.curve);
    EXPECT_EQ(effect.y.getValueCount(), 3) << "one key value per boundary of two sections";

    Command::toggleMovementGroup(object, effect.position, effect.x);
    EXPECT_FALSE(effect.position.linked);
    EXPECT_EQ(effect.y.movement, effect.x.movement) << "unlinking changes no member";

    // Two undos, one for unlinking and one for linking, restore y to its clone from before the
    // link.
    undo().undo();
    undo().undo();
    EXPECT_FALSE(effect.position.linked);
    EXPECT_TRUE(effect.y.equals(*yBefore));
}

TEST_F(SettingCommandTest, LayerRangesReachDownToTheLowestSelectedLayer)
{
    struct Row {
        const char* what;
        std::vector<int> selected;
        std::vector<int> ranges;
    };
    // Cameras on layers 0 and 2, images on layers 5 and 6.
    const std::vector<Row> rows = {
        {"cameras and an image", {0, 1, 2}, {5, 3}},
        {"two cameras", {0, 1}, {2, 0}},
        {"one object is not enough", {0}, {0, 0}},
        {"no layer-range object selected", {2, 3}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        edit().clearProject();
        const std::vector<std::shared_ptr<Edit::Object>> objects = {
            place(cameraName, 0, 0, 99), place(cameraName, 2, 0, 99), place(videoInputName, 5, 0, 99),
            place(videoInputName, 6, 0, 99)};
        // The saved text before any selection is compared after undo, to prove the command leaves
        // nothing behind.
        const std::string before = saved();
        for (const int index : row.selected) {
            scene().editState.selection.addObject(objects[index], scene());
        }
        Command::adjustLayerRange();
        EXPECT_EQ((std::vector<int>{rangeOf(objects[0]), rangeOf(objects[1])}), row.ranges);
        undo().undo();
        EXPECT_EQ(saved(), before);
    }
}

TEST_F(SettingCommandTest, AdjustedRangesRebuildTheLayerRangeTable)
{
    const auto top = place(cameraName, 0, 0, 99);
    const auto bottom = place(videoInputName, 3, 0, 99);
    const auto endsAtLayer3 = [&] {
        bool exact = false;
        // The callback's last flag reports a range that stops at the layer asked about. A range of
        // 0 never stops, so layer 3 gets no such range.
        scene().forEachLayerRange(3, 0, 99, [&](int, int, bool last) { exact |= last; });
        return exact;
    };
    EXPECT_FALSE(endsAtLayer3()) << "a range of 0 reaches every layer below";
    scene().editState.selection.addObject(top, scene());
    scene().editState.selection.addObject(bottom, scene());
    // The camera's range now stops at layer 3, the bottom selected layer, and undo and redo
    // rebuild the table each time.
    Command::adjustLayerRange();
    EXPECT_TRUE(endsAtLayer3());
    undo().undo();
    EXPECT_FALSE(endsAtLayer3());
    undo().redo();
    EXPECT_TRUE(endsAtLayer3());
}

TEST_F(SettingCommandTest, DisplaySwitchesAreStoredAndLeaveTheHistoryAlone)
{
    auto& settings = System::Singleton<Render::DisplaySettings>::get();
    place(videoInputName, 0, 0, 9);
    scene().editState.selection.addObject(scene().getLayer(0).getObject(0), scene());
    // Deleting and undoing leaves one step that can be redone, which the switches below must not
    // discard.
    Command::deleteObject();
    undo().undo();
    ASSERT_EQ(history().undoneCount, 1);
    Command::setGridXY(true);
    Command::setCameraGrid(false);
    Command::setCameraFreeView(true);
    Command::setVisibleClippingObjectView(false);
    EXPECT_EQ(settings.gridXY, 1);
    EXPECT_EQ(settings.cameraGrid, 0);
    EXPECT_EQ(settings.cameraFreeView, 1);
    EXPECT_EQ(settings.visibleClippingObject, 0);
    EXPECT_EQ(history().steps.size(), 1u);
    // The display switches store their values and record nothing, so the undone count stays 1 and
    // redo is still available.
    EXPECT_EQ(history().undoneCount, 1) << "the redo step survives";
    Command::setGridXY(false);
    EXPECT_EQ(settings.gridXY, 0);
}

} // namespace
