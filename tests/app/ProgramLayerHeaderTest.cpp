// The layer header of the running program, driven with real input: a click hides a layer, its
// menu locks another, and the screen shows both rows as a person would see them.

#include "app/Application.h"

#include "../control/ControlFixture.h"
#include "../window/MenuItems.h"
#include "../window/RealInput.h"
#include "ProgramTestSupport.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerHeaderControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/input/TextInput.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

using ProgramTest::exeFolder;
using WindowTest::RealInput;

// The whole scenario runs inside the start hook while the program is live; it copies what it sees
// into the locals above, and the checks below run only after runApplication has returned.
TEST(RealInputProgramLayerHeader, HiddenAndLockedRowsShowInTheRunningProgram)
{
    TempInstall install;
    // The three configuration files are copied from the test executable's folder into the
    // temporary install before the program starts.
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    bool hidden = false;
    bool locked = false;
    std::optional<WindowTest::ScreenPicture> shot;
    int rowHeight = 0;
    int headerWidth = 0;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        const HWND main = System::Singleton<Window::WindowService>::get().getMainWindow();
        auto& edit = System::Singleton<Edit::EditService>::get();
        // Four text objects go on layers 0 to 3, at frames 0, 30, 60 and 90, so that each of the
        // first four rows has content.
        for (int layer = 0; layer < 4; ++layer) {
            Edit::EditCommand::createObject(Effect::TextInput::effectName, layer, 30 * layer, {});
        }
        RealInput::bringToFront(main);
        RealInput::pump(200);
        auto& timeline = System::Singleton<Component::EditComponent>::get();
        const Component::EditLayerHeaderControl& header = *timeline.layerHeader;
        rowHeight = timeline.layerHeight;
        headerWidth = header.rect.width;
        // A point 30 pixels into the header and 10 below the top of the layer's row, with rows
        // counted from the first layer on view. For example, with displayLayer 0 and rowHeight 20,
        // layer 2 lies 50 below the header's top. It is then made a screen point for RealInput.
        const auto rowPoint = [&](int layer) {
            POINT point{header.rect.x + 30, header.rect.y + (layer - timeline.view().displayLayer) * rowHeight + 10};
            ::ClientToScreen(main, &point);
            return point;
        };
        // A left click on layer 1's header row; the test expects it to hide that layer.
        RealInput::clickAt(rowPoint(1));
        {
            // While this seam is installed, the popup menu answers with the command found by that
            // label instead of waiting for a person. Its scope ends after the pump, so later menus
            // are not affected.
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(),
                [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"レイヤーをロック"); });
            RealInput::clickAt(rowPoint(2), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            RealInput::pump(100);
        }
        // The pointer away from the rows, so that no hover colours them.
        RealInput::moveTo(rowPoint(12));
        RealInput::moveTo({0, 0});
        RealInput::pump(200);
        const Edit::Scene& scene = *edit.getCurrentScene();
        hidden = scene.getLayer(1).layer->hidden;
        locked = scene.getLayer(2).layer->locked;
        POINT corner{header.rect.x, header.rect.y};
        ::ClientToScreen(main, &corner);
        // The capture starts at the header's top-left corner and spans six rows and 400 pixels
        // past the header's width.
        shot.emplace(RECT{corner.x, corner.y, corner.x + header.rect.width + 400, corner.y + 6 * rowHeight});
        ::PostMessageW(main, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(locked);
    ASSERT_TRUE(shot.has_value());
    shot->save(L"program-layer-header.png");

    // Samples the vertical middle of a row; with rowHeight 20, layer 1 is read at y 30.
    const auto rowPixel = [&](int x, int layer) { return shot->at(x, layer * rowHeight + rowHeight / 2); };
    // The pixel 4 in from the header's right edge: the plain colour on rows 0 and 3, the disabled
    // colour on the hidden row 1.
    EXPECT_EQ(rowPixel(headerWidth - 4, 0), ControlTest::styleColor("LayerHeader"));
    EXPECT_EQ(rowPixel(headerWidth - 4, 1), ControlTest::styleColor("LayerDisable"));
    EXPECT_EQ(rowPixel(headerWidth - 4, 3), ControlTest::styleColor("LayerHeader"));
    // The padlock's ink at the right end of the locked row.
    int ink = 0;
    // Scans the middle half of row 2's height and the last half-row of width. With rowHeight 20
    // that is y 45 to 54 and x from headerWidth - 10 to headerWidth - 2.
    for (int y = 2 * rowHeight + rowHeight / 4; y < 2 * rowHeight + 3 * rowHeight / 4; ++y) {
        for (int x = headerWidth - rowHeight / 2; x < headerWidth - 1; ++x) {
            const uint32_t pixel = shot->at(x, y);
            // A pixel counts as ink only when the channels in bits 16 to 23 and 8 to 15 both
            // exceed 0x80.
            ink += ((pixel >> 16) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 10);
}

} // namespace
