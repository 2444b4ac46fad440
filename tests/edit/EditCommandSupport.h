#pragma once

#include "edit/EditCommand.h"
#include "support/EditHookScript.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace EditTest {

// layer, start, end
using Placed = std::tuple<int, int, int>;
using Layout = std::vector<Placed>;

struct Case {
    const char* what;
    Layout before;
    // Which of `before` are selected.
    std::vector<int> selected;
    std::function<void()> run;
    Layout after;
    // The cursor as the command finds it; it is saved, but no command records it.
    int cursor = 0;
};

// An empty scene per case, built from a layout; the frame-length dialog answers `frames`, and
// `refreshed` collects the setting-window refreshes that closing scopes asked for.
class EditCommandTest : public UndoTest::UndoFixture {
protected:
    EditCommandTest()
    {
        auto& hooks = Support::scriptHooks(edit());
        hooks.showFrameLengthDialog = [this](const std::wstring&, int& value) {
            value = frames;
            return true;
        };
        hooks.resetSettingSectionCount = [this] { refreshed.insert("section count"); };
        hooks.rebuildSettingPanels = [this] { refreshed.insert("panels"); };
        hooks.refreshSettingEffectStates = [this] { refreshed.insert("effect states"); };
        hooks.refreshTimeWindow = [this](const auto&) { refreshed.insert("time"); };
        hooks.refreshColorWindow = [this] { refreshed.insert("colour"); };
        hooks.refreshTextWindow = [this](const auto&) { refreshed.insert("text"); };
    }

    // An empty scene holding the layout, with the selected ones selected.
    std::vector<std::shared_ptr<Edit::Object>> build(const Layout& layout, const std::vector<int>& selected)
    {
        edit().clearProject();
        std::vector<std::shared_ptr<Edit::Object>> objects;
        {
            auto section = edit().createUpdateSection();
            section.layersChanged = true;
            for (const auto& [layer, start, end] : layout) {
                objects.push_back(section.getScene().createObject(EditTest::videoInputName, layer, start, end));
            }
        }
        for (const int index : selected) {
            scene().editState.selection.addObject(objects[index], scene());
        }
        return objects;
    }

    static Layout layout()
    {
        Layout result;
        for (int layer = 0; layer < scene().getLayerCount(); ++layer) {
            for (const auto& object : scene().getLayer(layer).objects) {
                result.emplace_back(layer, object->start, object->end);
            }
        }
        return result;
    }

    // Runs every case and checks that its one undo step goes back to where it started.
    void runCases(const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            build(c.before, c.selected);
            scene().editState.cursorFrame = c.cursor;
            const std::string before = saved();
            c.run();
            EXPECT_EQ(layout(), c.after);
            undo().undo();
            // Closing a range moves the cursor, which undo does not record.
            scene().editState.cursorFrame = c.cursor;
            EXPECT_EQ(saved(), before);
        }
    }

    // An object of that effect, placed outside any command.
    static std::shared_ptr<Edit::Object> place(const wchar_t* effect, int layer, int start, int end)
    {
        auto section = edit().createUpdateSection();
        section.layersChanged = true;
        return section.getScene().createObject(effect, layer, start, end);
    }

    int frames = 0;
    std::set<std::string> refreshed;
};

} // namespace EditTest
