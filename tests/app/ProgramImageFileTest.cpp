// An image object added as the timeline's menu adds one gets its file through the file row's
// dialog, driven by real input, and the exported frame shows the picture.

#include "../dialog/RealKeys.h"
#include "../window/RealInput.h"
#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "component/item/EffectItemFileControl.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using Support::DialogDriver;
using WindowTest::RealInput;

// Asks every setting panel for the control that shows the item, and keeps it only if it is a file
// row. Returns null until the setting window has built that row.
Component::EffectItemFileControl* findFileControl(const Effect::EffectItem& item)
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
        if (auto* found = dynamic_cast<Component::EffectItemFileControl*>(panel->findItemControl(&item))) {
            return found;
        }
    }
    return nullptr;
}

// The open dialog's file name field, whichever template the system uses.
HWND nameField(HWND dialog)
{
    // With id 0x47c, the control found holds the Edit that takes the name; with id 0x480, the
    // control found is the field itself. When neither exists, the first Edit child is used, and
    // at(0) throws if there is none.
    for (const int id : {0x47c, 0x480}) {
        if (const HWND found = ::GetDlgItem(dialog, id)) {
            return id == 0x47c ? ::FindWindowExW(found, nullptr, L"Edit", nullptr) : found;
        }
    }
    return DialogDriver::findChildren(dialog, L"Edit").at(0);
}

TEST(RealInputProgramImageFile, TheFileRowsDialogGivesAnImageObjectItsPicture)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    // A 64 x 48 picture, red over all of it.
    const fs::path picture = install.data() / L"red.png";
    // The picture is plain red with full alpha over all 64 by 48 pixels.
    const std::vector<uint8_t> png = TestPng::plain(64, 48, {255, 0, 0, 255});
    TempInstall::write(picture, std::string(png.begin(), png.end()));
    const fs::path still = install.data() / L"frame.png";
    std::vector<std::wstring> failures;
    std::wstring chosen;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        const HWND mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        auto& edit = System::Singleton<Edit::EditService>::get();
        std::shared_ptr<Edit::Object> object;
        // The callback hands over the created object; it is the only way this test gets hold of
        // it.
        Edit::EditCommand::createObject(
            L"画像ファイル", 0, 0,
            [&](const std::shared_ptr<Edit::Object>& created, Edit::UpdateSection&) { object = created; });
        ASSERT_TRUE(object);
        Effect::EffectItem* file = nullptr;
        // If the first effect has more than one file item, the last one is kept.
        for (Effect::EffectItem* item : object->effects.front()->items) {
            if (item->type == Effect::EffectItem::TypeFile) {
                file = item;
            }
        }
        ASSERT_NE(file, nullptr);
        // Focusing the object makes the setting window build its rows; messages are pumped for up
        // to 5000 ms until the file row exists.
        edit.getFocus().setFocusObject(object);
        Component::EffectItemFileControl* row = nullptr;
        ASSERT_TRUE(ProgramTest::pumpUntil([&] { return (row = findFileControl(*file)) != nullptr; }, 5000));
        EXPECT_STREQ(file->getFilePath(), L"");
        RealInput::bringToFront(mainWindow);
        // The click lands one third of the way across the caption button and halfway down it,
        // converted from client to screen coordinates.
        POINT caption{row->captionButton.clippedRect.x + row->captionButton.clippedRect.width / 3,
                      row->captionButton.clippedRect.y + row->captionButton.clippedRect.height / 2};
        ::ClientToScreen(mainWindow, &caption);
        // The driver's one step types the picture's full path into the name field and presses
        // Enter once the open dialog shows.
        DialogDriver driver({[&](HWND dialog) {
            DialogTest::replaceText(nameField(dialog), picture.wstring());
            DialogTest::pressKey(VK_RETURN);
        }});
        RealInput::moveTo(caption);
        RealInput::clickAt(caption);
        // Waits up to 10000 ms until that step has run and no dialog remains.
        ProgramTest::pumpUntil([&] { return driver.getStepCount() == 1 && DialogDriver::findDialog() == nullptr; },
                               10000);
        chosen = file->getFilePath();
        // The row is looked up again instead of reusing the earlier pointer, so the check reads
        // whichever control now shows the item.
        row = findFileControl(*file);
        ASSERT_NE(row, nullptr);
        // The row shows only the file name, not the full path.
        EXPECT_EQ(row->value.text, L"red.png");

        // Writer 1 exports the cursor frame as a PNG.
        ProgramTest::exportTo(1, still, failures);
        ::PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(fs::path(chosen), picture);

    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    ASSERT_TRUE(frame);
    // The picture at its own size in the middle of the frame; black around it.
    const uint8_t* centre = frame->row(frame->height / 2) + (frame->width / 2) * 4;
    const uint8_t* corner = frame->row(2) + 2 * 4;
    // Red and blue are added together, so the check holds in either channel order.
    EXPECT_GT(int(centre[0]) + int(centre[2]), 200);
    EXPECT_LT(int(centre[1]), 40);
    EXPECT_LT(int(corner[0]) + int(corner[1]) + int(corner[2]), 30);
}

} // namespace
