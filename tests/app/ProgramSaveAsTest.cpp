// Save As of a project never saved, from its shortcut in the running program: a name typed without
// an extension is saved with the project's, so the open dialog's project filter lists it.

#include "ProgramSteps.h"
#include "edit/EditCommand.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(RealInputProgramSaveAs, ANameTypedWithoutAnExtensionIsSavedAsAProjectFile)
{
    TempInstall install;
    const fs::path typed = install.data() / L"first";
    std::wstring projectPath;
    ProgramTest::runDriven(
        install, [] { Edit::EditCommand::createObject(L"図形", 0, 0); },
        [&](const ProgramTest::UiCalls& ui) { projectPath = ProgramTest::saveAsTyped(ui, typed); });
    EXPECT_EQ(projectPath, typed.wstring() + L".svp2");
    EXPECT_TRUE(fs::exists(typed.wstring() + L".svp2"));
    EXPECT_FALSE(fs::exists(typed));
}

} // namespace
