/*
 * Checks the undo record for a ColorSetting. pushColorSettingUpdate is called inside an open group
 * before the setting changes, and commitUndo keeps a step only when the current or previous colour
 * differs from what was recorded. Script hooks count the window refreshes that undo and redo set
 * off.
 */
#include "component/color/ColorSetting.h"
#include "component/color/ColorSettingUndoUpdate.h"
#include "edit/UpdateSection.h"
#include "support/EditHookScript.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace UndoTest;
using Component::ColorSetting;

namespace {

using ColorSettingUndoTest = UndoFixture;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One step per change of either colour; a NaN never compares equal, so it always records one.
TEST_F(ColorSettingUndoTest, OnlyChangedColoursMakeAStep)
{
    struct Row {
        const char* what;
        ColorSetting start;
        std::function<void(ColorSetting&)> change;
        bool kept;
    };
    const ColorSetting plain{{1.0f, 0.5f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    const std::vector<Row> rows = {
        {"current colour", plain, [](ColorSetting& s) { s.current[1] = 0.75f; }, true},
        {"previous colour", plain, [](ColorSetting& s) { s.previous[3] = 0.5f; }, true},
        {"nothing", plain, [](ColorSetting&) {}, false},
        {"a NaN left as it was", {{nan, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, [](ColorSetting&) {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Counting the steps before each row lets all rows share one history.
        const size_t count = history().steps.size();
        const auto setting = std::make_shared<ColorSetting>(row.start);
        undo().openGroup();
        // The update is pushed before the change, so what it records is the state that undo
        // returns to.
        Component::pushColorSettingUpdate(undo(), setting);
        row.change(*setting);
        undo().commitUndo();
        EXPECT_EQ(history().steps.size(), count + (row.kept ? 1 : 0));
    }
}

TEST_F(ColorSettingUndoTest, UndoAndRedoWriteBothColoursBackAndRefreshTheWindow)
{
    int colourRefreshes = 0;
    int stateRefreshes = 0;
    Support::scriptHooks(edit()).refreshColorWindow = [&] { ++colourRefreshes; };
    Support::scriptHooks(edit()).refreshSettingEffectStates = [&] { ++stateRefreshes; };
    const auto setting = std::make_shared<ColorSetting>();
    setting->setColors({1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    // before and after are copies, so the checks compare against values that undo and redo cannot
    // change.
    const ColorSetting before = *setting;
    undo().openGroup();
    Component::pushColorSettingUpdate(undo(), setting);
    setting->setColors({0.0f, 0.0f, 1.0f, 0.5f}, before.current);
    const ColorSetting after = *setting;
    undo().commitUndo();

    // Undo writes both colours back, then asks for one colour window refresh and one refresh of
    // the setting effect states.
    undo().undo();
    EXPECT_EQ(setting->current, before.current);
    EXPECT_EQ(setting->previous, before.previous);
    EXPECT_EQ(colourRefreshes, 1);
    EXPECT_EQ(stateRefreshes, 1);
    undo().redo();
    EXPECT_EQ(setting->current, after.current);
    EXPECT_EQ(setting->previous, after.previous);
    // Redo refreshes the colour window again, raising the count to 2.
    EXPECT_EQ(colourRefreshes, 2);
}

} // namespace
