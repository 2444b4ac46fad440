#pragma once

// The running program driven as a user drives it: the UI thread runs the program's own message
// loop while a second thread sends real input and waits for what the program shows.
#include "../window/MenuItems.h"
#include "../window/MenuPopups.h"
#include "../window/RealInput.h"
#include "ProgramTestSupport.h"
#include "app/Application.h"
#include "dialog/DialogTemplate.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ProgramTest {

// Waits on the calling (driver) thread until the condition holds; whether it did.
template <typename Condition> bool waitFor(Condition condition, ULONGLONG milliseconds = 20000)
{
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    while (!condition()) {
        if (::GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(20);
    }
    return true;
}

inline HWND mainWindow()
{
    return Window::WindowService::findMainWindow();
}

// Runs functions of the driver thread on the UI thread, between the messages of whatever loop
// the UI thread is in: the program's state is read and changed there, never from the driver.
class UiCalls {
public:
    UiCalls()
    {
        WNDCLASSW type{};
        type.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_APP) {
                (*reinterpret_cast<const std::function<void()>*>(wParam))();
                return 0;
            }
            if (message == WM_APP + 1) {
                ::SetEvent(reinterpret_cast<HANDLE>(wParam));
                return 0;
            }
            return ::DefWindowProcW(window, message, wParam, lParam);
        };
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = L"SorvelTestUiCalls";
        ::RegisterClassW(&type);
        window_ =
            ::CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    }
    ~UiCalls() { ::DestroyWindow(window_); }
    UiCalls(const UiCalls&) = delete;
    UiCalls& operator=(const UiCalls&) = delete;

    // Waits until the UI thread has run the call; false when it did not within the time.
    bool run(const std::function<void()>& call) const
    {
        DWORD_PTR ignored = 0;
        return ::SendMessageTimeoutW(window_, WM_APP, reinterpret_cast<WPARAM>(&call), 0, SMTO_NORMAL, 30000,
                                     &ignored) != 0;
    }

    // Waits until the UI thread has handled every message posted to it before this call, which a
    // sent call overtakes; false when it did not within the time.
    bool drainPosted() const
    {
        const HANDLE handled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (handled == nullptr || !::PostMessageW(window_, WM_APP + 1, reinterpret_cast<WPARAM>(handled), 0)) {
            return false;
        }
        const bool done = ::WaitForSingleObject(handled, 30000) == WAIT_OBJECT_0;
        // A message handled after the time-out still sets the event: it is then left open.
        if (done) {
            ::CloseHandle(handled);
        }
        return done;
    }

    template <typename Result> Result get(const std::function<Result()>& read) const
    {
        Result result{};
        run([&] { result = read(); });
        return result;
    }

private:
    HWND window_ = nullptr;
};

// The visible dialog windows of the UI thread (class "#32770").
inline std::vector<HWND> openDialogs(HWND main)
{
    std::vector<HWND> dialogs;
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(main, nullptr),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (std::wstring(name) == L"#32770" && ::IsWindowVisible(window)) {
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

// The first visible dialog of the UI thread once one shows; null when none did in the time.
inline HWND waitForDialog(HWND main)
{
    HWND dialog = nullptr;
    waitFor([&] {
        const auto dialogs = openDialogs(main);
        dialog = dialogs.empty() ? nullptr : dialogs.front();
        return dialog != nullptr;
    });
    return dialog;
}

// The visible name field of the system's file dialog, or null.
inline HWND fileNameField(HWND dialog)
{
    HWND found = nullptr;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            const int id = ::GetDlgCtrlID(child);
            if ((id == 0x47c || id == 0x480) && ::IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The dialog's OK button, as a click sends it: IDOK in the system's dialogs, the templates' own
// id in the program's.
inline void pressOk(HWND dialog)
{
    const int id = ::GetDlgItem(dialog, IDOK) != nullptr ? IDOK : Dialog::DialogTemplate::okId;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Copies the shipped settings into the installation, starts the program, runs `setup` on the UI
// thread once it has started and `drive` on its own thread while the message loop runs. When
// `drive` returns with the window still open, the program is closed (a question is answered OK).
inline void runDriven(TempInstall& install, const std::function<void()>& setup,
                      const std::function<void(const UiCalls& ui)>& drive)
{
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        std::filesystem::copy_file(exeFolder() / name, install.install() / name,
                                   std::filesystem::copy_options::skip_existing);
    }
    std::thread driver;
    std::unique_ptr<UiCalls> ui;
    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        const HWND main = mainWindow();
        WindowTest::RealInput::bringToFront(main);
        if (setup) {
            setup();
        }
        ui = std::make_unique<UiCalls>();
        driver = std::thread([&drive, &ui, main] {
            drive(*ui);
            // Whatever a failed step left open is cancelled; answers still queued may refuse a
            // close or two, the recorder's own answer then allows it.
            while (::IsWindow(main)) {
                for (HWND dialog : openDialogs(main)) {
                    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                }
                ::PostMessageW(main, WM_CLOSE, 0, 0);
                waitFor([main] { return !::IsWindow(main); }, 3000);
            }
        });
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    if (driver.joinable()) {
        driver.join();
    }
}

// The whole screen, kept in %TEMP%\sorvel-window-shots: what a failed step left on it.
inline std::filesystem::path keepScreen(const wchar_t* name)
{
    return WindowTest::ScreenPicture({0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)})
        .save(name);
}

// The screen point of a menu-bar caption of the main window.
inline POINT barItemPoint(HWND main, int position)
{
    RECT caption{};
    ::GetMenuItemRect(main, ::GetMenu(main), static_cast<UINT>(position), &caption);
    return WindowTest::centreOf(caption);
}

// The position of the item with the text (before any shortcut) in the menu, or -1.
inline int itemPosition(HMENU menu, const std::wstring& text)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const std::wstring shown = WindowTest::itemText(menu, i);
        if (shown.substr(0, shown.find(L'\t')) == text) {
            return i;
        }
    }
    return -1;
}

using WindowTest::clickShownItem;
using WindowTest::hoverShownItem;

// Opens the bar's menu with a click and clicks the item; false when either did not show.
inline bool clickMenuItem(HWND main, int barPosition, HMENU menu, const std::wstring& text)
{
    WindowTest::RealInput::clickAt(barItemPoint(main, barPosition));
    if (!WindowTest::MenuPopups::waitForMenu(menu)) {
        ADD_FAILURE() << "the bar's menu did not open; the screen: " << keepScreen(L"menu-not-open.png").string();
        return false;
    }
    if (!clickShownItem(menu, itemPosition(menu, text))) {
        ADD_FAILURE() << "the menu's item never lit up; the screen: " << keepScreen(L"menu-item-not-lit.png").string();
        WindowTest::RealInput::pressKeys({}, VK_ESCAPE);
        WindowTest::RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    return true;
}

} // namespace ProgramTest
