// A text object created in the running program, as the object menu creates one, draws its text
// with its script block expanded, and in the palette's preset colour its colour tag names: the
// cursor frame is exported through the program's renderer and read back by the platform's decoder.

#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/input/TextInput.h"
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

using ProgramTest::exeFolder;

// Pixels of the exported frame brighter than mid grey, inside the box.
int whitePixels(const Media::ImageBuffer& frame, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    int count = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p = frame.row(y) + x * 4;
            count += p[0] > 128 && p[1] > 128 && p[2] > 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(ProgramTextObject, ATextObjectFromTheMenuDrawsItsExpandedText)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    const fs::path still = install.data() / L"text.png";
    std::vector<std::wstring> failures;
    int width = 0;
    int height = 0;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = System::Singleton<Edit::EditService>::get();
        width = edit.getCurrentScene()->videoWidth;
        height = edit.getCurrentScene()->videoHeight;
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text.text.text = L"<?=string.rep('H', 2)?>";
                                            text.alignment.value = 4;
                                        });
        ASSERT_EQ(edit.getCurrentScene()->getLayer(0).objects.size(), 1u);
        ProgramTest::exportTo(1, still, failures);
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());

    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    ASSERT_EQ(int(frame->width), width);
    ASSERT_EQ(int(frame->height), height);
    // "HH" at size 40, centred: white ink around the centre, none in the corners.
    const uint32_t cx = frame->width / 2;
    const uint32_t cy = frame->height / 2;
    const int centre = whitePixels(*frame, cx - 40, cy - 30, cx + 40, cy + 30);
    EXPECT_GT(centre, 300);
    EXPECT_EQ(whitePixels(*frame, 0, 0, frame->width, frame->height), centre);
    // Two letters: the left and right halves both hold ink.
    EXPECT_GT(whitePixels(*frame, cx - 40, cy - 30, cx, cy + 30), 100);
    EXPECT_GT(whitePixels(*frame, cx, cy - 30, cx + 40, cy + 30), 100);
}

// A colour tag names a preset colour of the palettes (the program makes its default palette, whose
// first colours are "white" and "red"): the text draws red, and a name of no preset keeps white.
TEST(ProgramTextObject, AColourTagNamingAPresetColourDrawsInIt)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    const fs::path still = install.data() / L"colour.png";
    std::vector<std::wstring> failures;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text.text.text = L"<#red>HH<#no such colour>HH";
                                            text.alignment.value = 4;
                                        });
        ProgramTest::exportTo(1, still, failures);
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());

    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    ASSERT_NE(frame, nullptr);
    // Centred: the red pair left of the centre, the white pair right of it.
    int red = 0;
    int redRight = 0;
    for (uint32_t y = 0; y < frame->height; ++y) {
        for (uint32_t x = 0; x < frame->width; ++x) {
            const uint8_t* p = frame->row(y) + x * 4;
            const bool isRed = p[0] > 200 && p[1] < 60 && p[2] < 60;
            red += isRed ? 1 : 0;
            redRight += isRed && x >= frame->width / 2 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 300);
    EXPECT_EQ(redRight, 0);
    const uint32_t cx = frame->width / 2;
    const uint32_t cy = frame->height / 2;
    EXPECT_EQ(whitePixels(*frame, 0, 0, cx, frame->height), 0);
    EXPECT_GT(whitePixels(*frame, cx, cy - 30, cx + 80, cy + 30), 300);
}

} // namespace
