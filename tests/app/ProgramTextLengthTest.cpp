// Typing into a text object's text in the running program's setting window fits the object's
// length to the reveal of its last character, and the typing with its length is one undo step.

#include "../window/ClientPicture.h"
#include "../window/RealInput.h"
#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "component/item/EffectItemTypedControls.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/input/TextInput.h"
#include "support/TempInstall.h"
#include "system/ScopeExit.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using WindowTest::RealInput;

// Takes the middle of the control's clipped rectangle, which is in the main window's client
// coordinates, and turns it into a screen point for the real clicks. For example, x 100 and width
// 51 give 125, because integer division rounds down.
POINT controlCentre(HWND window, const Window::WindowControl& control)
{
    POINT point{control.clippedRect.x + control.clippedRect.width / 2,
                control.clippedRect.y + control.clippedRect.height / 2};
    ::ClientToScreen(window, &point);
    return point;
}

TEST(RealInputProgramTextLength, TypingTheTextFitsTheLengthInOneUndoStep)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        std::filesystem::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    // The program's own start runs first inside the wrapper, so every service and window exists
    // before the test body runs within the running message loop.
    App::Lifecycle lifecycle = App::programLifecycle();
    const auto start = lifecycle.start;
    lifecycle.start = [&](App::ServiceList& services) {
        start(services);
        const HWND mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        // The close message is posted whenever the lambda leaves, including the early return of a
        // failed ASSERT, so runApplication ends instead of waiting.
        const System::ScopeExit close([mainWindow] { ::PostMessageW(mainWindow, WM_CLOSE, 0, 0); });
        auto& edit = System::Singleton<Edit::EditService>::get();
        auto& undo = System::Singleton<Undo::UndoService>::get();
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<Effect::TextInput> text;
        // createObject hands the new object to the callback, which keeps the object and its text
        // effect for the checks below and sets the starting text, the automatic length and the
        // speed.
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [&](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) {
                                            object = created;
                                            text = std::dynamic_pointer_cast<Effect::TextInput>(created->effects[0]);
                                            text->text.text = L"HH";
                                            text->autoLength.value = true;
                                            // Two characters a second.
                                            text->displaySpeed.values = {2 * text->displaySpeed.scale};
                                        });
        ASSERT_TRUE(object && text);
        const Edit::Scene& scene = *edit.getCurrentScene();
        const auto framesFor = [&scene](double seconds) {
            // Turns seconds into frames and rounds to the nearest frame. At a rate of 30 over a
            // scale of 1, 1.5 s gives 45 frames.
            return int(std::lround(seconds * scene.videoRate / scene.videoScale));
        };
        // The length counts both end frames, so start 0 and end 44 make 45 frames.
        const int createdLength = object->end - object->start + 1;
        // The created length must differ from the fitted one, or the later length checks could
        // pass even if no fitting happened.
        ASSERT_NE(createdLength, framesFor(1.5));
        edit.getFocus().setFocusObject(object);
        // The window may be made anew while the program starts: look it up each time.
        const auto setting = [] { return System::Singleton<Component::SettingComponent>::find(); };
        Component::EffectItemTextControl* control = nullptr;
        // Messages are pumped for up to 5000 ms until a panel shows an item control for the text
        // field. The control is reset on each try so that no pointer from a window made anew is
        // kept; if several panels match, the last one wins.
        ASSERT_TRUE(ProgramTest::pumpUntil(
            [&] {
                control = nullptr;
                for (const auto& panel : setting()->getPanels()) {
                    if (auto* found =
                            dynamic_cast<Component::EffectItemTextControl*>(panel->findItemControl(&text->text))) {
                        control = found;
                    }
                }
                return control != nullptr;
            },
            5000));
        // Scrolled until the whole editor shows.
        for (int position = 0; position < setting()->getTotalHeight(); position += 10) {
            if (control->edit.clippedRect.height > 0 && control->edit.clippedRect.height == control->edit.rect.height) {
                break;
            }
            setting()->scrollTo(position);
        }
        ASSERT_GT(control->edit.clippedRect.height, 0);
        RealInput::bringToFront(mainWindow);
        // The history size is taken before any typing, so the later checks measure only what the
        // typing adds.
        const size_t steps = undo.getHistory()->steps.size();
        const POINT inside = controlCentre(mainWindow, control->edit);
        RealInput::moveTo(inside);
        RealInput::clickAt(inside);
        RealInput::pump(50);
        // Ctrl+End puts the caret after "HH", so the letters are added at the end. Pressing A and
        // B without Shift types lowercase "ab".
        RealInput::pressKeys({VK_CONTROL}, VK_END);
        for (const WORD key : {'A', 'B'}) {
            RealInput::pressKeys({}, key);
            RealInput::pump(30);
        }
        EXPECT_EQ(text->text.text, L"HHab");
        // The fourth character appears after 1.5 s.
        EXPECT_EQ(object->start, 0);
        EXPECT_EQ(object->end - object->start + 1, framesFor(1.5));
        // The typing ends as the editor loses the focus: one step for the text and the length.
        RECT client{};
        ::GetClientRect(mainWindow, &client);
        RealInput::pump(100);
        WindowTest::saveShot(WindowTest::ClientPicture(mainWindow, client.right, client.bottom),
                             L"program-text-length.png");
        // While the editor keeps the focus, the typing's undo group stays open and no history step
        // has been added yet.
        EXPECT_TRUE(undo.isGroupOpen());
        EXPECT_EQ(undo.getHistory()->steps.size(), steps);
        // The empty strip below the last panel.
        setting()->scrollTo(100000);
        RealInput::pump(50);
        // Scrolling to 100000 goes past the end. This point is 10 px in from the left and 4 px
        // above the bottom of the setting component, which puts it in that empty strip.
        POINT elsewhere{setting()->rect.x + 10, setting()->rect.y + setting()->rect.height - 4};
        ::ClientToScreen(mainWindow, &elsewhere);
        RealInput::moveTo(elsewhere);
        RealInput::clickAt(elsewhere);
        RealInput::pump(50);
        // Clicking the strip takes the focus from the editor. That closes the group and adds
        // exactly one step.
        EXPECT_FALSE(undo.isGroupOpen());
        EXPECT_EQ(undo.getHistory()->steps.size(), steps + 1);
        // One undo brings back both the text and the created length, which shows they share one
        // step. The redo then restores both again.
        undo.undo();
        EXPECT_EQ(text->text.text, L"HH");
        EXPECT_EQ(object->end - object->start + 1, createdLength);
        undo.redo();
        EXPECT_EQ(text->text.text, L"HHab");
        EXPECT_EQ(object->end - object->start + 1, framesFor(1.5));
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
}

} // namespace
