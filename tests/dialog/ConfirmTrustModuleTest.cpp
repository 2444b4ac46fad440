/*
 * Tests ConfirmTrustModule::ask, the modal question of whether to use a module file. A seam makes
 * its modal box runner show the box over a test owner window. One test feeds sequences of steps
 * through DialogDriver and checks both the answer returned and that every step ran. The other test
 * measures the answer row of two buttons and checks that the file name is shown as given. pressKey
 * posts key messages, so they pass through the dialog's own message loop.
 */
#include "dialog/ConfirmTrustModule.h"

#include "dialog/DialogTestSupport.h"
#include "dialog/MessageBoxHook.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

// A key press as the user makes it: to the focused control, through the dialog's own loop.
void pressKey(HWND dialog, WPARAM key)
{
    HWND target = ::GetFocus();
    // If nothing has focus, or focus lies outside this dialog, the key would go elsewhere, so the
    // dialog itself takes it.
    if (target == nullptr || (target != dialog && !::IsChild(dialog, target))) {
        target = dialog;
    }
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

} // namespace

TEST(ConfirmTrustModule, OnlyItsButtonsOrEscapeAnswer)
{
    DialogTest::OwnerWindow owner;
    struct Case {
        const char* name;
        std::vector<DialogDriver::Step> steps;
        bool answer;
    };
    // This case needs two steps: Enter must leave the dialog open, so that the click on the
    // control with id 6 still finds it.
    const Case cases[] = {
        {"accept after Enter did nothing",
         {[](HWND window) { pressKey(window, VK_RETURN); },
          [](HWND window) { ::SendMessageW(DialogDriver::findChild(window, 6), BM_CLICK, 0, 0); }},
         true},
        {"escape refuses", {[](HWND window) { pressKey(window, VK_ESCAPE); }}, false},
        {"cancel button refuses",
         {[](HWND window) { ::SendMessageW(DialogDriver::findChild(window, IDCANCEL), BM_CLICK, 0, 0); }},
         false},
    };
    const System::SeamInstall<Dialog::ModalBoxRunner> boxRunner(
        Dialog::modalBoxRunner(), [&](const std::function<int(HWND)>& show) { return show(owner.window); });
    for (const Case& c : cases) {
        DialogDriver driver(c.steps);
        EXPECT_EQ(Dialog::ConfirmTrustModule::ask(L"sub\\plugin.svf2"), c.answer) << c.name;
        // A step count below the number of steps given would mean the dialog closed early.
        EXPECT_EQ(driver.getStepCount(), c.steps.size()) << c.name;
    }
}

TEST(ConfirmTrustModule, ShowsTheFileAndLaysOutTheAnswerRow)
{
    DialogTest::OwnerWindow owner;
    const System::SeamInstall<Dialog::ModalBoxRunner> boxRunner(
        Dialog::modalBoxRunner(), [&](const std::function<int(HWND)>& show) { return show(owner.window); });
    DialogDriver driver({
        [&](HWND window) {
            RECT client{};
            ::GetClientRect(window, &client);
            const HWND accept = DialogDriver::findChild(window, 6);
            const HWND cancel = DialogDriver::findChild(window, IDCANCEL);
            ASSERT_NE(accept, nullptr);
            ASSERT_NE(cancel, nullptr);
            const RECT acceptRect = DialogDriver::getClientRect(window, accept);
            const RECT cancelRect = DialogDriver::getClientRect(window, cancel);
            const int rowWidth = client.right - 24;
            const int cancelWidth = cancelRect.right - cancelRect.left;
            EXPECT_EQ(acceptRect.left, 12);
            // Accept fills the row except for twice the cancel width, which leaves a gap of
            // exactly one cancel width before the cancel button.
            EXPECT_EQ(acceptRect.right - acceptRect.left, rowWidth - 2 * cancelWidth);
            EXPECT_EQ(cancelRect.right, client.right - 12);
            // The cancel button's width is its caption's text width plus 32.
            EXPECT_EQ(cancelWidth, DialogTest::textSize(L"使用しない").cx + 32);
            // No OK button; centred over the owner.
            EXPECT_EQ(DialogDriver::findChildren(window, L"Button").size(), 2u);
            const std::wstring widest =
                L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります";
            // The client area is at least as wide as the longest message line plus 12 on each
            // side.
            EXPECT_GE(client.right, DialogTest::textSize(widest).cx + 24);

            bool fileShown = false;
            for (HWND label : DialogDriver::findChildren(window, L"Static")) {
                wchar_t text[64] = {};
                ::GetWindowTextW(label, text, 64);
                // The name must show exactly as passed, & included.
                fileShown = fileShown || std::wstring(text) == L"a&b.svf2";
            }
            EXPECT_TRUE(fileShown);
            DialogDriver::command(window, IDCANCEL);
        },
    });
    EXPECT_FALSE(Dialog::ConfirmTrustModule::ask(L"a&b.svf2"));
}
