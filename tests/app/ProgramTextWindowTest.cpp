// The text window of the running program: typing into it redraws the focused text object, which
// the program's renderer exports and the platform's decoder reads back; Ctrl+Z takes the typing
// back. The main window with the text window and both lists is saved as a picture.

#include "app/Application.h"

#include "../window/ClientPicture.h"
#include "../window/RealInput.h"
#include "ProgramTestSupport.h"
#include "component/text/EffectTextSettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/input/TextInput.h"
#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "support/LuaLibraries.h"
#include "support/MessageBoxRecorder.h"
#include "support/OutputUiScript.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using ProgramTest::exeFolder;
using WindowTest::RealInput;

// Pixels of the frame brighter than mid grey.
int whitePixelCount(const Media::ImageBuffer& frame)
{
    // Counts the pixels whose first three bytes are all above 128. Each row is read through row(y)
    // at 4 bytes per pixel, and the fourth byte is ignored.
    int count = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.row(y) + x * 4;
            count += p[0] > 128 && p[1] > 128 && p[2] > 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(RealInputProgramTextWindow, TypingRedrawsTheTextObjectAndCtrlZTakesItBack)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    const fs::path typed = install.data() / L"typed.png";
    const fs::path undone = install.data() / L"undone.png";
    std::vector<std::wstring> failures;
    std::wstring textAfterTyping;
    std::wstring textAfterUndo;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = System::Singleton<Edit::EditService>::get();
        auto& windows = System::Singleton<Window::WindowService>::get();
        Effect::TextInput* text = nullptr;
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [&text](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            text = &dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text->text.text = L"H";
                                            text->alignment.value = 4;
                                        });
        ASSERT_NE(text, nullptr);
        // Focusing the created object makes the text window edit this object's text.
        edit.getFocus().setFocusObject(edit.getCurrentScene()->getLayer(0).objects.front());
        auto& window = System::Singleton<Component::EffectTextSettingComponent>::get();
        // Showing the window and running the layout gives the editor a real clipped rectangle
        // before its centre is worked out.
        window.setVisible(true);
        windows.updateLayout();
        const HWND main = windows.getMainWindow();
        RealInput::bringToFront(main);
        RealInput::pump(100);
        // The centre is in the editor window's client coordinates, so it is converted through the
        // editor's hwnd rather than the main window's.
        const Window::Rect& box = window.editor.clippedRect;
        POINT centre{box.x + box.width / 2, box.y + box.height / 2};
        ::ClientToScreen(window.editor.hwnd, &centre);
        RealInput::clickAt(centre);
        RealInput::pump(50);
        // End puts the caret after "H", and three Shift+H presses then make "HHHH".
        RealInput::pressKeys({}, VK_END);
        for (int i = 0; i < 3; ++i) {
            RealInput::pressKeys({VK_SHIFT}, 'H');
        }
        textAfterTyping = text->text.text;

        auto& output = System::Singleton<Plugin::OutputService>::get();
        auto& ui = Support::scriptOutputUi(output);
        // The old error handler is kept while showError collects messages into failures instead.
        // It is put back before closing, and failures is checked once the program has ended.
        const auto showError = ui.showError;
        ui.showError = [&](const std::wstring& message) { failures.push_back(message); };
        const auto exportTo = [&](const fs::path& path) {
            // The save dialog is replaced so that it returns the given path at once and reports
            // success, with nothing shown.
            ui.showSaveFileDialog = [path](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                           Plugin::OutputPlugin*, bool, DWORD) {
                chosen = path.wstring();
                return true;
            };
            // outputFile starts the export of the cursor frame. Messages are pumped until it
            // finishes, for at most 60000 ms.
            output.outputFile(1);
            ProgramTest::pumpUntil([&output] { return !output.isOutputting(); }, 60000);
        };
        exportTo(typed);
        RECT client{};
        ::GetClientRect(main, &client);
        WindowTest::saveShot(WindowTest::ClientPicture(main, client.right, client.bottom), L"program-text-window.png");
        // Ctrl+Z undoes all three typed characters together and leaves "H", as the check after the
        // run expects.
        RealInput::pressKeys({VK_CONTROL}, 'Z');
        textAfterUndo = text->text.text;
        exportTo(undone);
        ui.showError = showError;
        ::PostMessageW(main, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    // Any message boxes recorded during the run are taken and cleared.
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(textAfterTyping, L"HHHH");
    EXPECT_EQ(textAfterUndo, L"H");

    System::SingletonHolder<Media::ImageService> images;
    const int four = whitePixelCount(*Media::ImageService::get().loadFromFile(typed.wstring()));
    const int one = whitePixelCount(*Media::ImageService::get().loadFromFile(undone.wstring()));
    // The undone frame must show ink. The typed frame must then hold between three and five times
    // as much: with one at 200, four must be above 600 and below 1000.
    EXPECT_GT(one, 100);
    // Four letters hold about four times the ink of one.
    EXPECT_GT(four, 3 * one);
    EXPECT_LT(four, 5 * one);
}

} // namespace
