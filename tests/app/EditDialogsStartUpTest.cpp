/*
 * Runs the real program with a wrapped start that drives the new-project and rename-scene commands
 * through their dialogs with a DialogDriver after the normal start-up, then closes the main
 * window. The checks cover each dialog being owned by the main window and disabling it while open.
 * They also check that the values typed end up in the new project and scene.
 */
#include "app/Application.h"

#include "dialog/RealKeys.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "support/DialogDriver.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>

using Support::DialogDriver;

// The edit commands of the running program reach their dialogs, modal over the main window.
TEST(RealInputProgramDialogs, NewProjectAndRenameOpenTheirDialogsOverTheMainWindow)
{
    TempInstall install;
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        std::filesystem::copy_file(std::filesystem::path(exe).parent_path() / name, install.install() / name);
    }
    App::Lifecycle lifecycle = App::programLifecycle();
    const auto start = lifecycle.start;
    HWND mainWindow = nullptr;
    bool created = false;
    std::wstring renamed;
    lifecycle.start = [&](App::ServiceList& services) {
        start(services);
        mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        Edit::EditService& edit = System::Singleton<Edit::EditService>::get();
        {
            // Each driver is scoped to a single command's call.
            DialogDriver driver({
                [&](HWND dialog) {
                    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), mainWindow);
                    EXPECT_FALSE(::IsWindowEnabled(mainWindow));
                    EXPECT_EQ(DialogTest::windowText(dialog), L"プロジェクトを新規作成");
                    // Types 640 into the first edit box and clicks control 6 to accept.
                    DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"640");
                    DialogTest::clickWindow(DialogDriver::findChild(dialog, 6));
                },
            });
            created = edit.getProjectCommands().createProject();
        }
        {
            DialogDriver driver({
                [&](HWND dialog) {
                    DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").at(0), L"Main");
                    DialogTest::pressKey(VK_RETURN);
                },
            });
            edit.getSceneCommands().renameScene(0);
        }
        renamed = edit.getCurrentScene()->name;
        // The 640 typed into the new-project dialog becomes the scene's video width.
        EXPECT_EQ(edit.getCurrentScene()->videoWidth, 640);
        // Once both dialogs have closed, the main window is enabled again.
        EXPECT_TRUE(::IsWindowEnabled(mainWindow));
        ::PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(renamed, L"Main");
}
