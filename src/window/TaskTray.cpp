/*
 * Shows a balloon on a notification-area icon with id 0 for the main window, then takes the icon
 * away again. All calls share one TrayState: shown and iconWindow record what there is to delete.
 * The timer and the exit listener both lead to removeIcon, which does nothing once the icon is
 * gone.
 */
#include "window/TaskTray.h"

#include "event/EventService.h"
#include "system/Product.h"
#include "system/Singleton.h"
#include "system/Timer.h"
#include "translate/TranslateService.h"
#include "window/WindowService.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace Window {

namespace {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the notification record with the balloon icon");

struct TrayState {
    bool shown = false;
    // The main window the icon belongs to; the icon is removed for that window.
    HWND iconWindow = nullptr;
    // The main window whose event service got the exit listener (tests build several).
    HWND listenerWindow = nullptr;
    System::Timer timer;
};

TrayState& state()
{
    static TrayState tray;
    return tray;
}

// Copies at most N - 1 characters and always ends with a null, so a 300-character text in a
// 64-character field keeps 63.
template <size_t N> void copyTruncated(wchar_t (&target)[N], const std::wstring& text)
{
    const size_t length = std::min(text.size(), N - 1);
    text.copy(target, length);
    target[length] = L'\0';
}

} // namespace

bool TaskTray::showBalloon()
{
    TrayState& tray = state();
    const HWND window = WindowService::findMainWindow();
    // A listener is added once for each new main window. The old listener stays, which is harmless
    // because removeIcon returns early when nothing is shown.
    if (tray.listenerWindow != window) {
        tray.listenerWindow = window;
        // The tray lives to the end of the process: no owner ever removes this listener.
        if (auto* events = System::Singleton<Event::EventService>::find()) {
            events->addListener<Event::ListenerType::Exiting>(nullptr, [] { removeIcon(); });
        }
    }
    // Any icon from an earlier balloon is removed first, so at most one icon exists and the new
    // one can be added with NIM_ADD.
    removeIcon();

    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 0;
    data.uFlags = NIF_ICON | NIF_INFO | NIF_REALTIME;
    // The module's own icon resource is used when it loads, and the standard application icon
    // otherwise.
    data.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107));
    if (!data.hIcon) {
        data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    }
    copyTruncated(data.szInfoTitle, System::productTitle);
    copyTruncated(data.szInfo, Translate::translateMessageText(L"ファイル出力が完了しました"));
    data.dwInfoFlags = NIIF_INFO;
    // On failure shown stays false, so no timer is set and removeIcon has nothing to delete.
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
        return false;
    }
    tray.shown = true;
    tray.iconWindow = window;
    tray.timer.set(5000, [] { removeIcon(); });
    return true;
}

void TaskTray::removeIcon()
{
    TrayState& tray = state();
    if (!tray.shown) {
        return;
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = tray.iconWindow;
    data.uID = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    tray.shown = false;
    tray.timer.clear();
}

bool TaskTray::isShown()
{
    return state().shown;
}

} // namespace Window
