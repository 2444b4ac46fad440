/*
 * Checks that a box shown through Dialog::showModalBox stops playback once and disables the main
 * and floating windows only while it is open, and that nested ModalWindowSection scopes re-enable
 * them only when the outermost ends. enabledDuringBox swaps in a message-box hook that reads both
 * windows' states from inside the box.
 */
#include "WindowFixture.h"

#include "dialog/MessageBoxHook.h"
#include "edit/EditService.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"
#include "window/ModalWindowSection.h"
#include "window/WindowFloating.h"

namespace WindowTest {
namespace {

class ModalWindowSectionTest : public WindowFixture {
protected:
    ModalWindowSectionTest()
    {
        // The panel floats once it is built from a section that says so.
        addPanel(L"f", "Window.f", {0.0f, 0.0f, 1.0f, 1.0f, 4, true}).setFloating(true);
        // The first panel only marks the section as floating; once it is dropped, the panel built
        // next from that section starts floating.
        panels_.clear();
        addPanel(L"f", "Window.f", {0.0f, 0.0f, 1.0f, 1.0f, 4, true});
        floating_ = panels_.back()->floatingWindow ? panels_.back()->floatingWindow->getWindow() : nullptr;
    }

    // Shows a box the way every part of the program does; the windows' states while it is open.
    std::pair<bool, bool> enabledDuringBox()
    {
        // Starts as enabled, so a box that never reaches the hook fails the expected (false,
        // false).
        std::pair<bool, bool> seen{true, true};
        // The hook stands in for the real box only while this object lives, and its IDOK return
        // lets showModalBox return without user input.
        const System::SeamInstall<Dialog::MessageBoxHook> hook(
            Dialog::messageBoxHook(), [&](const Dialog::MessageBoxRequest& request) {
                EXPECT_EQ(request.owner, mainWindow());
                seen = {::IsWindowEnabled(mainWindow()) != FALSE, ::IsWindowEnabled(floating_) != FALSE};
                return IDOK;
            });
        Dialog::showModalBox(L"text", L"caption", MB_OK);
        return seen;
    }

    HWND floating_ = nullptr;
};

TEST_F(ModalWindowSectionTest, ABoxStopsPlaybackAndDisablesTheMainAndFloatingWindowsUntilItCloses)
{
    ASSERT_NE(floating_, nullptr);
    System::SingletonHolder<Edit::EditService> edit;
    int stops = 0;
    // Counts stopPlayback calls on the service the holder created; the box must make exactly one.
    Support::scriptHooks(System::Singleton<Edit::EditService>::get()).stopPlayback = [&] { ++stops; };
    EXPECT_EQ(enabledDuringBox(), std::make_pair(false, false));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(::IsWindowEnabled(mainWindow()));
    EXPECT_TRUE(::IsWindowEnabled(floating_));

    // A window that was disabled before stays so.
    ::EnableWindow(floating_, FALSE);
    EXPECT_EQ(enabledDuringBox(), std::make_pair(false, false));
    EXPECT_TRUE(::IsWindowEnabled(mainWindow()));
    EXPECT_FALSE(::IsWindowEnabled(floating_));
}

TEST_F(ModalWindowSectionTest, OnlyTheOutermostOfNestedSectionsEnablesTheWindowsAgain)
{
    ASSERT_NE(floating_, nullptr);
    {
        const Window::ModalWindowSection outer;
        {
            const Window::ModalWindowSection inner;
            EXPECT_FALSE(::IsWindowEnabled(mainWindow()));
        }
        // The inner section's end must not re-enable anything while the outer section still holds.
        EXPECT_FALSE(::IsWindowEnabled(mainWindow()));
        EXPECT_FALSE(::IsWindowEnabled(floating_));
    }
    EXPECT_TRUE(::IsWindowEnabled(mainWindow()));
    EXPECT_TRUE(::IsWindowEnabled(floating_));
}

} // namespace
} // namespace WindowTest
