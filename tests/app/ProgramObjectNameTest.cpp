// An object's name on the running program's timeline ends at the object's right end: a short
// object with a long name leaves the empty track beside it as bare as the empty row below.
#include "app/Application.h"

#include "../control/ControlFixture.h"
#include "../window/RealInput.h"
#include "ProgramDriver.h"
#include "ProgramSteps.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/EditCommand.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/input/TextInput.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using WindowTest::RealInput;

// Where the first object of layer 0 and the two top rows are on the screen.
struct NamedRows {
    RECT rows{};
    int rowHeight = 0;
    // The object's left and right ends, from the rows' left edge.
    int objectLeft = 0;
    int objectRight = 0;
};

// UI thread.
NamedRows namedRows()
{
    auto& timeline = System::Singleton<Component::EditComponent>::get();
    const Component::EditLayerObjectControl& area = *timeline.objectArea;
    const auto object = ProgramTest::firstObject(0);
    NamedRows found;
    POINT corner{area.rect.x, area.rect.y};
    ::ClientToScreen(area.hwnd, &corner);
    found.rowHeight = timeline.layerHeight;
    found.rows = {corner.x, corner.y, corner.x + area.rect.width, corner.y + 2 * timeline.layerHeight};
    found.objectLeft = static_cast<int>(timeline.px(object->start));
    found.objectRight = static_cast<int>(timeline.px(int64_t(object->end) + 1));
    return found;
}

// Pixels of the name's colour, which the object's body and the rows never have.
bool nameInk(uint32_t pixel)
{
    const uint32_t text = ControlTest::styleColor("Text");
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((text >> shift) & 0xFF)) > 40) {
            return false;
        }
    }
    return true;
}

TEST(RealInputProgramObjectName, AShortObjectsLongNameEndsAtTheObjectsRightEnd)
{
    TempInstall install;
    const std::wstring name(40, L'\x25A0');
    NamedRows rows;
    std::optional<WindowTest::ScreenPicture> shot;
    ProgramTest::runDriven(
        install,
        [&name] {
            Edit::EditCommand::createObject(
                Effect::TextInput::effectName, 0, 0,
                [&name](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) {
                    std::dynamic_pointer_cast<Effect::TextInput>(created->effects.front())->text.text = name;
                });
            // No focus outline and no hover: the row shows the object and its name alone.
            ProgramTest::edit().getFocus().setFocusObject(nullptr);
        },
        [&](const ProgramTest::UiCalls& ui) {
            RealInput::moveTo({0, 0});
            const auto nameShown = [&] {
                ui.drainPosted();
                rows = ui.get<NamedRows>(namedRows);
                shot.emplace(rows.rows);
                int ink = 0;
                for (int y = 0; y < rows.rowHeight; ++y) {
                    for (int x = rows.objectLeft; x < rows.objectRight; ++x) {
                        ink += nameInk(shot->at(x, y)) ? 1 : 0;
                    }
                }
                return ink > 20;
            };
            EXPECT_TRUE(ProgramTest::waitFor(nameShown))
                << "the name never showed; the screen: "
                << ProgramTest::keepScreen(L"object-name-missing.png").string();
        });
    ASSERT_TRUE(shot.has_value());
    shot->save(L"program-object-name.png");
    // The name's 40 squares run hundreds of pixels on where nothing stops them.
    const int width = static_cast<int>(rows.rows.right - rows.rows.left);
    ASSERT_GT(width, rows.objectRight + 100);
    int differing = 0;
    for (int y = 1; y < rows.rowHeight; ++y) {
        for (int x = rows.objectRight; x < width; ++x) {
            differing += shot->at(x, y) != shot->at(x, rows.rowHeight + y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the name past the object's end";
}

} // namespace
