#include "window/ToolTips.h"

#include "dialog/DialogHost.h"
#include "event/EventService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "system/Timer.h"
#include "window/WindowService.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

namespace Window {

namespace {

struct ToolTipState {
    HWND window = nullptr;
    // The main window the tooltip belongs to: a new main window (tests build several) needs a
    // new tooltip, since the old one went with its owner.
    HWND owner = nullptr;
    TTTOOLINFOW info{};
    std::array<wchar_t, 1024> text{};
    bool shown = false;
    // 0: no time-out; above 0: a time-out runs; below 0: hidden at the next mouse move.
    int duration = 0;
    System::Timer timer;
};

ToolTipState& state()
{
    static ToolTipState tip;
    return tip;
}

HWND mainWindow()
{
    const auto* service = System::Singleton<WindowService>::instance;
    return service ? service->getMainWindow() : nullptr;
}

void deleteTool()
{
    ToolTipState& tip = state();
    ToolTips::hide();
    if (tip.window && ::IsWindow(tip.window)) {
        ::SendMessageW(tip.window, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tip.info));
    }
}

void initialize()
{
    ToolTipState& tip = state();
    const HWND owner = mainWindow();
    if (tip.window && ::IsWindow(tip.window) && tip.owner == owner) {
        return;
    }
    if (tip.window && ::IsWindow(tip.window)) {
        ::DestroyWindow(tip.window);
    }
    tip.window = nullptr;
    tip.shown = false;
    tip.duration = 0;
    tip.timer.clear();
    tip.text.fill(L'\0');

    const HWND window = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOFADE | TTS_NOPREFIX,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        throw System::Exception::fromLastError("CreateWindowExW", "Window::ToolTips::initialize");
    }
    tip.window = window;
    tip.owner = owner;
    tip.info = {};
    tip.info.cbSize = sizeof(TTTOOLINFOW);
    tip.info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tip.info.hwnd = owner;
    tip.info.uId = reinterpret_cast<UINT_PTR>(owner);
    tip.info.lpszText = tip.text.data();
    ::SendMessageW(window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip.info));
    ::SendMessageW(window, TTM_SETMAXTIPWIDTH, 0, 65536);
    // The tooltip lives to the end of the process: no owner ever removes this listener.
    if (auto* events = System::Singleton<Event::EventService>::instance) {
        events->addListener<Event::ListenerType::Exiting>(nullptr, [] { deleteTool(); });
    }
}

void trackPosition(HWND window, POINT point)
{
    ::SendMessageW(window, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
}

} // namespace

static_assert(sizeof(TTTOOLINFOW) == 72, "the tool record of the tooltip control");

void ToolTips::show(POINT point, const wchar_t* text, int duration)
{
    showText(point, Dialog::translateMessageText(text), duration);
}

void ToolTips::showText(POINT point, const std::wstring& text, int duration)
{
    initialize();
    ToolTipState& tip = state();

    if (duration != 0) {
        tip.duration = duration;
        if (duration > 0) {
            tip.timer.set(static_cast<UINT>(duration), [] {
                ToolTipState& expired = state();
                expired.timer.clear();
                if (expired.shown && expired.duration != 0) {
                    hide();
                }
            });
        }
    } else if (tip.duration != 0) {
        tip.duration = 0;
        tip.timer.clear();
    }

    const size_t length = std::min(text.size(), tip.text.size() - 1);
    if (text.compare(0, std::wstring::npos, tip.text.data()) != 0) {
        std::copy_n(text.data(), length, tip.text.data());
        tip.text[length] = L'\0';
        ::SendMessageW(tip.window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tip.info));
    }

    trackPosition(tip.window, point);
    if (!tip.shown) {
        tip.shown = true;
        ::SendMessageW(tip.window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tip.info));
    }

    RECT bounds{};
    ::GetWindowRect(tip.window, &bounds);
    const int screenRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    if (bounds.right > screenRight) {
        point.x -= bounds.right - screenRight;
        trackPosition(tip.window, point);
    }
}

void ToolTips::showAtCursor(const wchar_t* text, int duration)
{
    POINT point{};
    ::GetCursorPos(&point);
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    show(point, text, duration);
}

void ToolTips::showBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    showText({rect.left, rect.bottom + 1}, Dialog::translateMessageText(caption) + L" " + text, 3000);
}

void ToolTips::hide()
{
    ToolTipState& tip = state();
    if (!tip.shown) {
        return;
    }
    tip.shown = false;
    tip.duration = 0;
    tip.timer.clear();
    if (::IsWindow(tip.window)) {
        ::SendMessageW(tip.window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tip.info));
    }
}

void ToolTips::hideOnMouseMove()
{
    const ToolTipState& tip = state();
    if (tip.shown && tip.duration < 0) {
        hide();
    }
}

bool ToolTips::isShown()
{
    return state().shown;
}

HWND ToolTips::getWindow()
{
    return state().window;
}

void ToolTips::attachDialogs()
{
    // The dialogs' "0 or less" keeps the tip: they never ask for a hide on mouse move.
    Dialog::setToolTip(
        [](POINT point, const std::wstring& text, int duration) { showText(point, text, std::max(duration, 0)); },
        [] { hide(); });
}

} // namespace Window
