// Save As of a project never saved, from its shortcut in the running program: a name typed without
// an extension is saved with the project's, so the open dialog's project filter lists it.

#include "ProgramDriver.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using WindowTest::RealInput;

TEST(RealInputProgramSaveAs, ANameTypedWithoutAnExtensionIsSavedAsAProjectFile)
{
    TempInstall install;
    const fs::path typed = install.data() / L"first";
    std::wstring projectPath;
    ProgramTest::runDriven(
        install, [] { Edit::EditCommand::createObject(L"図形", 0, 0); },
        [&](const ProgramTest::UiCalls& ui) {
            const HWND main = ProgramTest::mainWindow();
            RealInput::pressKeys({VK_CONTROL, VK_SHIFT}, 'S');
            const HWND dialog = ProgramTest::waitForDialog(main);
            ASSERT_NE(dialog, nullptr) << "the save dialog";
            const HWND name = ProgramTest::fileNameField(dialog);
            ASSERT_NE(name, nullptr);
            ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.wstring().c_str()));
            ProgramTest::pressOk(dialog);
            ProgramTest::waitFor([&] { return ProgramTest::openDialogs(main).empty(); });
            projectPath =
                ui.get<std::wstring>([] { return System::Singleton<Edit::EditService>::instance->getProject().path; });
        });
    EXPECT_EQ(projectPath, typed.wstring() + L".svp2");
    EXPECT_TRUE(fs::exists(typed.wstring() + L".svp2"));
    EXPECT_FALSE(fs::exists(typed));
}

} // namespace
