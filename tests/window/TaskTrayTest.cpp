#include "WindowFixture.h"

#include "window/TaskTray.h"

#include <shellapi.h>

namespace WindowTest {
namespace {

// Whether the shell holds the icon of the main window: modifying an icon that is gone fails.
bool shellHasIcon(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 0;
    data.uFlags = NIF_TIP;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST_F(WindowFixture, TheBalloonIconIsReplacedByTheNextAndRemovedAtExit)
{
    ASSERT_TRUE(Window::TaskTray::showBalloon());
    EXPECT_TRUE(Window::TaskTray::isShown());
    EXPECT_TRUE(shellHasIcon(mainWindow()));

    // A second output in a row: still one icon, the old one deleted before the new one is added.
    ASSERT_TRUE(Window::TaskTray::showBalloon());
    EXPECT_TRUE(shellHasIcon(mainWindow()));

    System::Singleton<Event::EventService>::get().callListeners<Event::ListenerType::Exiting>();
    EXPECT_FALSE(Window::TaskTray::isShown());
    EXPECT_FALSE(shellHasIcon(mainWindow()));
}

TEST_F(WindowFixture, TheBalloonIconGoesAfterFiveSeconds)
{
    ASSERT_TRUE(Window::TaskTray::showBalloon());
    // The limit only keeps a timer that never fires from hanging the run: on a loaded machine the
    // five-second timer's message can come late.
    const ULONGLONG end = ::GetTickCount64() + 60000;
    while (Window::TaskTray::isShown() && ::GetTickCount64() < end) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
        ::Sleep(20);
    }
    EXPECT_FALSE(Window::TaskTray::isShown());
    EXPECT_FALSE(shellHasIcon(mainWindow()));
}

} // namespace
} // namespace WindowTest
