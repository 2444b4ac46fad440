/*
 * Tests Window::Subclass on a STATIC popup. The registered function sees the control's messages
 * and can swallow one, and removeProc detaches it. Destroying the window detaches it too, after
 * WM_DESTROY has reached the function. Registering on a null window throws a System::Exception
 * whose text names the failed call and the method.
 */
#include "window/Subclass.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// No WS_VISIBLE, so nothing appears; the initial text "before" shows whether a later WM_SETTEXT
// reached the control.
HWND createStatic()
{
    return ::CreateWindowExW(0, L"STATIC", L"before", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

TEST(SubclassTest, TheFunctionSeesTheMessagesUntilRemovedOrDestroyed)
{
    const HWND window = createStatic();
    ASSERT_NE(window, nullptr);
    std::vector<UINT> seen;
    Window::Subclass subclass;
    const auto record = [&](Window::Subclass& self, HWND target, UINT message, WPARAM wParam,
                            LPARAM lParam) -> LRESULT {
        EXPECT_EQ(&self, &subclass);
        seen.push_back(message);
        // The text is taken away from the native control.
        if (message == WM_SETTEXT) {
            return TRUE;
        }
        // Everything else goes on to the control, so WM_GETTEXT still answers with the text it
        // holds.
        return Window::Subclass::callDefault(target, message, wParam, lParam);
    };
    subclass.registerProc(window, record);
    EXPECT_EQ(subclass.getWindow(), window);
    ::SetWindowTextW(window, L"after");
    wchar_t text[16] = {};
    ::GetWindowTextW(window, text, 16);
    // Returning TRUE without calling the default kept "after" from ever reaching the control.
    EXPECT_STREQ(text, L"before");
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_SETTEXT)), seen.end());

    subclass.removeProc();
    EXPECT_EQ(subclass.getWindow(), nullptr);
    seen.clear();
    ::SetWindowTextW(window, L"after");
    ::GetWindowTextW(window, text, 16);
    EXPECT_STREQ(text, L"after");
    EXPECT_TRUE(seen.empty());

    // The window's end removes the subclass; its function still sees WM_DESTROY.
    subclass.registerProc(window, record);
    ::DestroyWindow(window);
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_DESTROY)), seen.end());
    // Destruction clears the stored window even though removeProc was not called.
    EXPECT_EQ(subclass.getWindow(), nullptr);
}

TEST(SubclassTest, ANonWindowFailsWithTheCallAndPlace)
{
    Window::Subclass subclass;
    try {
        subclass.registerProc(nullptr, {});
        FAIL() << "no exception";
    } catch (const System::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("SetWindowSubclass"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("Window::Subclass::registerProc"), std::string::npos);
    }
    // A failed registration leaves no window recorded.
    EXPECT_EQ(subclass.getWindow(), nullptr);
}

} // namespace
