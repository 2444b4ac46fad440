// A movie object in the running program's setting window: its play position shown in frames is
// typed and the preview reads that frame of the file; its "YUVの設定" button opens the YUV menu.

#include "../window/ClientPicture.h"
#include "../window/MenuItems.h"
#include "../window/RealInput.h"
#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "component/item/EffectItemFileControl.h"
#include "component/item/EffectItemNumberControl.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "effect/input/MovieLoad.h"
#include "plugin/input/InputService.h"
#include "support/FakeMedia.h"
#include "support/TempInstall.h"
#include "system/ScopeExit.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using WindowTest::RealInput;

// Takes the middle of the control's visible part, not its full rect, and converts it from the
// window's client coordinates to the screen, so a real click lands on what is actually shown.
POINT screenCentre(HWND window, const Window::WindowControl& control)
{
    POINT point{control.clippedRect.x + control.clippedRect.width / 2,
                control.clippedRect.y + control.clippedRect.height / 2};
    ::ClientToScreen(window, &point);
    return point;
}

Component::SettingComponent& setting()
{
    // The window may be made anew while the program starts: look it up each time.
    return System::Singleton<Component::SettingComponent>::get();
}

// Asks each panel of the setting window for the control bound to the item and returns the first
// one of the wanted type; it returns nullptr until the setting window has built that control, so
// callers poll it with pumpUntil.
template <typename Control> Control* shownControl(const Effect::EffectItem& item)
{
    for (const auto& panel : setting().getPanels()) {
        if (auto* found = dynamic_cast<Control*>(panel->findItemControl(&item))) {
            return found;
        }
    }
    return nullptr;
}

// Scrolled until the control stands whole in the window.
void revealControl(const Window::WindowControl& control)
{
    // Scrolls down in 10-pixel steps from the top until the clipped height equals the full height.
    // Because the check comes before each scroll, a control that is already whole is never
    // scrolled. The loop ends at the total height even if the control never stands whole.
    for (int position = 0; position < setting().getTotalHeight(); position += 10) {
        if (control.clippedRect.height > 0 && control.clippedRect.height == control.rect.height) {
            break;
        }
        setting().scrollTo(position);
    }
    // Lets the scrolled window settle before the caller reads the control's clipped rect or clicks
    // it.
    RealInput::pump(30);
}

TEST(RealInputProgramMovieSetting, ThePlayPositionInFramesMovesThePreviewAndTheYuvButtonOpensItsMenu)
{
    TempInstall install;
    // Copies the program's own configuration files into the temporary install, so the program
    // starts with them.
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        std::filesystem::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    FakeMedia media;
    App::Lifecycle lifecycle = App::programLifecycle();
    const auto start = lifecycle.start;
    // The test runs inside the program's start step, after the real start. The ScopeExit posts
    // WM_CLOSE whichever way this lambda leaves, including an ASSERT's early return, so
    // runApplication still returns.
    lifecycle.start = [&](App::ServiceList& services) {
        start(services);
        const HWND mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        const System::ScopeExit close([mainWindow] { ::PostMessageW(mainWindow, WM_CLOSE, 0, 0); });
        auto& input = System::Singleton<Plugin::InputService>::get();
        // Registers the fake reader and refreshes the extension list, so the ".fake" path below is
        // read through FakeMedia.
        input.registerPlugin(std::make_shared<FakeFormatReader>(media));
        input.updateExtTypeList();
        auto& edit = System::Singleton<Edit::EditService>::get();
        // Makes the play position show as a frame number rather than as time, which the "1" and
        // "9" below rely on.
        setting().settings.displayPositionByFrame = 1;
        setting().settings.sectionViewMode = 0;
        const std::wstring path = L"C:\\yuy2.fake";
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<Effect::MovieLoad> movie;
        Edit::EditCommand::createObject(Effect::MovieLoad::effectName, 0, 0,
                                        [&](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) {
                                            object = created;
                                            movie = std::dynamic_pointer_cast<Effect::MovieLoad>(created->effects[0]);
                                            // The file path is set inside the creation callback,
                                            // while the new object is being set up.
                                            movie->items[2]->setFilePath(path.c_str());
                                        });
        ASSERT_TRUE(object && movie);
        ASSERT_TRUE(movie->updateMediaInfo());
        edit.getFocus().setFocusObject(object);
        Effect::EffectItemNumber& position = movie->items[0]->to<Effect::EffectItemNumber>();
        Component::EffectItemNumberControl* slider = nullptr;
        Component::EffectItemFileControl* file = nullptr;
        ASSERT_TRUE(ProgramTest::pumpUntil(
            [&] {
                slider = shownControl<Component::EffectItemNumberControl>(position);
                file = shownControl<Component::EffectItemFileControl>(*movie->items[2]);
                return slider != nullptr && file != nullptr;
            },
            5000));
        // Position 0 s is the file's first frame, shown as 1; the preview shows it.
        EXPECT_EQ(slider->startSlider.text, L"1");
        EXPECT_TRUE(ProgramTest::pumpUntil([&] { return media.videoReadsOf(path + L"|0|0") > 0; }, 10000));
        // The read checked at the end must not have happened yet, so that when it appears later it
        // comes from the typed frame.
        ASSERT_EQ(media.videoReadsOf(path + L"|0|8"), 0);
        RealInput::bringToFront(mainWindow);
        revealControl(slider->startSlider);
        // The click on the slider's button opens its text for editing. Ctrl+A selects the shown
        // "1" so that the typed "9" replaces it, and Return commits the value.
        const POINT inside = screenCentre(mainWindow, slider->startSlider.button);
        RealInput::moveTo(inside);
        RealInput::clickAt(inside);
        RealInput::pump(50);
        RealInput::pressKeys({VK_CONTROL}, 'A');
        RealInput::pressKeys({}, '9');
        RealInput::pressKeys({}, VK_RETURN);
        RealInput::pump(50);
        // Frame 9 of a 10 fps file starts at 0.8 s; the preview at the cursor reads that picture.
        EXPECT_EQ(position.getKeyValue(0), 0.8);
        EXPECT_TRUE(ProgramTest::pumpUntil([&] { return media.videoReadsOf(path + L"|0|8") > 0; }, 10000));

        RECT client{};
        ::GetClientRect(mainWindow, &client);
        revealControl(*file);
        WindowTest::saveShot(WindowTest::ClientPicture(mainWindow, client.right, client.bottom),
                             L"program-movie-setting.png");
        ASSERT_TRUE(file->captionButton.iconBitmap.has_value());
        EXPECT_EQ(file->captionButton.iconToolTipText, L"YUVの設定");
        bool menuOpened = false;
        // Replaces the popup menu's chooser while this object lives: instead of showing a menu
        // that would wait for the user, it records that a menu was opened and returns the "Full"
        // command.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(),
                                                                     [&](HMENU menu, POINT) {
                                                                         menuOpened = true;
                                                                         return WindowTest::findCommand(menu, L"Full");
                                                                     });
        const Window::Rect& caption = file->captionButton.clippedRect;
        // Aims at the centre of a square as tall as the caption, set at the caption's right end.
        // For example, with x 10, width 200 and height 20, the point's x is 10 + 200 − 10 = 200.
        POINT icon{caption.x + caption.width - caption.height / 2, caption.y + caption.height / 2};
        ::ClientToScreen(mainWindow, &icon);
        RealInput::moveTo(icon);
        RealInput::clickAt(icon);
        EXPECT_TRUE(ProgramTest::pumpUntil([&] { return menuOpened; }, 5000));
        // The check expects range 1 once the chooser has returned the "Full" command.
        EXPECT_EQ(movie->getYuvItem().range, 1);
    };
    // Exit code 0 shows the program closed normally after the posted WM_CLOSE.
    EXPECT_EQ(App::runApplication(lifecycle), 0);
}

} // namespace
