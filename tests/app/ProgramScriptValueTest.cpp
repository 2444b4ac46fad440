// A script object whose size is a `--value` item, in the running program: the value is typed into
// its string row of the setting window and the exported frame shows the square at the new size.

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
#include "effect/EffectBase.h"
#include "effect/item/EffectItemText.h"
#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "support/LuaLibraries.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using WindowTest::RealInput;

Component::SettingComponent& settingComponent()
{
    return System::Singleton<Component::SettingComponent>::get();
}

// Searches every panel of the setting window. The dynamic_cast yields null both when no panel
// shows the item and when its control is not a string control, so the caller keeps polling until
// the string row exists.
Component::EffectItemStringControl* findStringControl(const Effect::EffectItem& item)
{
    for (const auto& panel : settingComponent().getPanels()) {
        if (auto* found = dynamic_cast<Component::EffectItemStringControl*>(panel->findItemControl(&item))) {
            return found;
        }
    }
    return nullptr;
}

// Pixels brighter than mid grey in every channel.
int whitePixels(const Media::ImageBuffer& frame)
{
    int count = 0;
    // Visits every pixel row by row. Each pixel is 4 bytes, and only its first three channels are
    // compared.
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.row(y) + x * 4;
            // All three channels must exceed 128; a value of exactly 128 does not count.
            count += p[0] > 128 && p[1] > 128 && p[2] > 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(RealInputProgramScriptValue, ATypedValueItemChangesWhatTheScriptDraws)
{
    TempInstall install;
    // The three configuration files come from the executable's folder, so the program starts with
    // its shipped settings.
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    // The Lua libraries are copied because the script runs Lua code through obj.load.
    Support::copyLuaLibraries(install.install());
    // The collection beside the program is trusted without a question.
    TempInstall::write(install.install() / L"script.obj2",
                       "@幅の箱\n--value@w:幅,20\nobj.load(\"figure\", \"四角形\", 0xffffff, w)\n");
    const fs::path still = install.data() / L"square.png";
    std::vector<std::wstring> failures;
    std::wstring typed;

    // The default lifecycle is used with its start replaced, so the steps below run inside the
    // real program after its services start.
    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        const HWND mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        auto& edit = System::Singleton<Edit::EditService>::get();
        std::shared_ptr<Edit::Object> object;
        // The object is created under the script's header name, so its first effect is the script.
        // The callback hands over the created object.
        Edit::EditCommand::createObject(
            L"幅の箱", 0, 0,
            [&](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) { object = created; });
        ASSERT_TRUE(object);
        Effect::EffectItem* width = nullptr;
        // If several items carry the name, the last one found wins.
        for (Effect::EffectItem* item : object->effects.front()->items) {
            if (item->name == L"幅") {
                width = item;
            }
        }
        ASSERT_NE(width, nullptr);
        // A `--value` item arrives as a script string, so the setting window edits it through a
        // string row rather than a slider.
        EXPECT_EQ(width->type, Effect::EffectItem::TypeScriptString);
        edit.getFocus().setFocusObject(object);
        Component::EffectItemStringControl* row = nullptr;
        // The row exists only after the focus change has been handled and the panels rebuilt, so
        // messages are pumped for up to 5000 ms until it appears.
        ASSERT_TRUE(ProgramTest::pumpUntil([&] { return (row = findStringControl(*width)) != nullptr; }, 5000));
        // The row starts with the default written in the script.
        EXPECT_EQ(row->edit.text, L"20");
        RealInput::bringToFront(mainWindow);
        // The centre of the edit's clipped rectangle in client coordinates, converted to screen
        // coordinates for real input.
        POINT inside{row->edit.clippedRect.x + row->edit.clippedRect.width / 2,
                     row->edit.clippedRect.y + row->edit.clippedRect.height / 2};
        ::ClientToScreen(mainWindow, &inside);
        RealInput::moveTo(inside);
        RealInput::clickAt(inside);
        // The pump lets the edit take the focus before any keys are sent.
        RealInput::pump(50);
        // Ctrl+A selects the existing "20" so the typed digits replace it instead of being added
        // to it.
        RealInput::pressKeys({VK_CONTROL}, 'A');
        RealInput::pressKeys({}, '8');
        RealInput::pressKeys({}, '0');
        // Return commits the text to the item, which is read back into `typed` on the next line.
        RealInput::pressKeys({}, VK_RETURN);
        RealInput::pump(50);
        typed = width->to<Effect::EffectItemString>().text;

        // Any failures from the export are collected in `failures` and checked after the run;
        // WM_CLOSE then ends the program so runApplication returns.
        ProgramTest::exportTo(1, still, failures);
        ::PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    // Message boxes recorded during the run are taken and discarded here.
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(typed, L"80");

    // The program's own image service is gone after the run, so a holder brings one up just to
    // load the exported file.
    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    ASSERT_TRUE(frame);
    // An 80-pixel white square, not the 20-pixel one the script started with.
    EXPECT_NEAR(whitePixels(*frame), 80 * 80, 2 * 80);
}

} // namespace
