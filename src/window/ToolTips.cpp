/*
 * Drives the program's one tracking tooltip control through a shared ToolTipState. showText runs
 * initialize each time, which builds the control and its single tool on the main window.
 * initialize builds them again when that window has changed or the control is gone. showText then
 * sets the time-out mode, copies the text into the buffer the tool points at, places the tip and
 * activates it. hide deactivates the tip; the timer, the mouse service and the exit listener all
 * reach it.
 */
#include "window/ToolTips.h"

#include "event/EventService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "system/Timer.h"
#include "translate/TranslateService.h"
#include "window/WindowHandle.h"
#include "window/WindowService.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

namespace Window {

namespace {

struct ToolTipState {
    WindowHandle window;
    // The main window the tooltip belongs to: a new main window (tests build several) needs a
    // new tooltip, since the old one went with its owner.
    HWND owner = nullptr;
    TTTOOLINFOW info{};
    // The tool's lpszText points into this buffer, so the buffer's contents are the tip's text: at
    // most 1023 characters plus the terminating null.
    std::array<wchar_t, 1024> text{};
    bool shown = false;
    // 0: no time-out; above 0: a time-out runs; below 0: hidden at the next mouse move.
    int duration = 0;
    System::Timer timer;
};

ToolTipState& toolTipState()
{
    static ToolTipState tip;
    return tip;
}

void deleteTool()
{
    ToolTipState& tip = toolTipState();
    ToolTips::hide();
    // The tool is deleted only while the handle still names a window, since at exit the control
    // may already be gone.
    if (tip.window.get() && ::IsWindow(tip.window.get())) {
        ::SendMessageW(tip.window.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tip.info));
    }
}

void initialize()
{
    ToolTipState& tip = toolTipState();
    const HWND owner = WindowService::findMainWindow();
    // A live control for the same main window is reused, so repeated shows cost only these checks.
    if (tip.window.get() && ::IsWindow(tip.window.get()) && tip.owner == owner) {
        return;
    }
    // State is cleared before the new control is made, so after a failed creation shown is false
    // and the next show tries again.
    tip.window.reset();
    tip.shown = false;
    tip.duration = 0;
    tip.timer.clear();
    tip.text.fill(L'\0');

    WindowHandle created(::CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOFADE | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    if (!created) {
        throw System::Exception::fromLastError("CreateWindowExW", "Window::ToolTips::initialize");
    }
    const HWND window = created.get();
    tip.window = std::move(created);
    tip.owner = owner;
    tip.info = {};
    tip.info.cbSize = sizeof(TTTOOLINFOW);
    // Transparent: a click on the tip goes to the window under it.
    tip.info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    // hwnd and uId identify the tool in every later message, which is why info is kept in the
    // state and passed with each one.
    tip.info.hwnd = owner;
    tip.info.uId = reinterpret_cast<UINT_PTR>(owner);
    tip.info.lpszText = tip.text.data();
    ::SendMessageW(window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip.info));
    ::SendMessageW(window, TTM_SETMAXTIPWIDTH, 0, 65536);
    // The tooltip lives to the end of the process: no owner ever removes this listener.
    if (auto* events = System::Singleton<Event::EventService>::find()) {
        // A listener is added each time a control is built. A later call of deleteTool returns
        // early through hide and the IsWindow check.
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
    showText(point, Translate::translateMessageText(text), duration);
}

void ToolTips::showText(POINT point, const std::wstring& text, int duration)
{
    initialize();
    ToolTipState& tip = toolTipState();

    // A nonzero duration replaces the mode, and 0 clears a running one. A tip shown for 3000 ms
    // and then shown again with 0 stays until it is hidden.
    if (duration != 0) {
        tip.duration = duration;
        if (duration > 0) {
            tip.timer.set(static_cast<UINT>(duration), [] {
                ToolTipState& expired = toolTipState();
                expired.timer.clear();
                // This check skips tips that were already hidden, or switched to the keep mode,
                // after the timer was set.
                if (expired.shown && expired.duration != 0) {
                    hide();
                }
            });
        }
    } else if (tip.duration != 0) {
        tip.duration = 0;
        tip.timer.clear();
    }

    // Text is cut to 1023 characters, but the comparison uses the whole text. A longer text
    // therefore never matches the buffer, and it is copied and updated again on every show.
    const size_t length = std::min(text.size(), tip.text.size() - 1);
    if (text.compare(0, std::wstring::npos, tip.text.data()) != 0) {
        std::copy_n(text.data(), length, tip.text.data());
        tip.text[length] = L'\0';
        ::SendMessageW(tip.window.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tip.info));
    }

    // The position is set before activation, so the tip first appears at the new point.
    trackPosition(tip.window.get(), point);
    if (!tip.shown) {
        tip.shown = true;
        ::SendMessageW(tip.window.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tip.info));
    }

    RECT bounds{};
    ::GetWindowRect(tip.window.get(), &bounds);
    // The right edge of the virtual screen spans all monitors, and a tip 40 pixels past it moves
    // 40 pixels left. Only the right edge is checked.
    const int screenRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    if (bounds.right > screenRight) {
        point.x -= bounds.right - screenRight;
        trackPosition(tip.window.get(), point);
    }
}

void ToolTips::showAtCursor(const wchar_t* text, int duration)
{
    POINT point{};
    ::GetCursorPos(&point);
    // The tip is moved down by the system cursor height so that it does not cover the pointer.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    show(point, text, duration);
}

void ToolTips::showBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // rect.bottom + 1 places the tip one pixel below the window's frame.
    showText({rect.left, rect.bottom + 1}, Translate::translateMessageText(caption) + L" " + text, 3000);
}

void ToolTips::hide()
{
    ToolTipState& tip = toolTipState();
    if (!tip.shown) {
        return;
    }
    // The state is cleared even when the window is already gone, so isShown turns false either
    // way.
    tip.shown = false;
    tip.duration = 0;
    tip.timer.clear();
    if (::IsWindow(tip.window.get())) {
        ::SendMessageW(tip.window.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tip.info));
    }
}

void ToolTips::hideOnMouseMove()
{
    const ToolTipState& tip = toolTipState();
    // Kept tips and timed tips ignore mouse moves; only a negative duration ends here.
    if (tip.shown && tip.duration < 0) {
        hide();
    }
}

bool ToolTips::isShown()
{
    return toolTipState().shown;
}

HWND ToolTips::getWindow()
{
    return toolTipState().window.get();
}

} // namespace Window
