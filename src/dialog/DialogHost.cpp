/*
 * Puts the dialogs' tooltip, menu point and setting lookups behind seams and service lookups.
 * Tooltip requests go through toolTip(), whose default is a lazily created tracking tooltip window
 * hidden by a thread timer; useWindowToolTip installs an adapter to the main window's tooltip
 * instead. The menu-point seam defaults to a function returning no point, and the two settings
 * fall back to 1 and false when the setting service is absent.
 */
#include "dialog/DialogHost.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/ToolTips.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace Dialog {

namespace {

// The dialogs' own tracking tooltip, for runs without the window layer's.
class OwnToolTip final : public ToolTip {
public:
    void show(POINT point, const std::wstring& text, int duration) override
    {
        if (!ensureWindow()) {
            return;
        }
        // The tool info points into text_, so the text is kept in the member rather than in the
        // caller's string.
        text_ = text;
        TOOLINFOW tool = toolInfo();
        tool.lpszText = text_.data();
        ::SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(window_, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
        ::SendMessageW(window_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        shown_ = true;
        ::KillTimer(nullptr, timer_);
        timer_ = duration > 0 ? ::SetTimer(nullptr, 0, static_cast<UINT>(duration), &OwnToolTip::onTimer) : 0;
    }

    void hide() override
    {
        // Nothing to undo when no tip is showing.
        if (!shown_) {
            return;
        }
        shown_ = false;
        ::KillTimer(nullptr, timer_);
        timer_ = 0;
        TOOLINFOW tool = toolInfo();
        ::SendMessageW(window_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }

    static OwnToolTip& instance()
    {
        static OwnToolTip tip;
        return tip;
    }

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) { instance().hide(); }

    bool ensureWindow()
    {
        // The window is made again if it no longer exists.
        if (window_ != nullptr && ::IsWindow(window_)) {
            return true;
        }
        // Registers the common control classes that the tooltip class belongs to.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                    0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) {
            return false;
        }
        // The single tool is added here; every later message names it by the same null window and
        // id 1 from toolInfo.
        TOOLINFOW tool = toolInfo();
        tool.lpszText = text_.data();
        ::SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, 1024);
        return true;
    }

    TOOLINFOW toolInfo() const
    {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = nullptr;
        tool.uId = 1;
        return tool;
    }

    HWND window_ = nullptr;
    UINT_PTR timer_ = 0;
    bool shown_ = false;
    std::wstring text_ = L" ";
};

// The main window's shared tooltip. The dialogs' "0 or less" keeps the tip: they never ask for a
// hide on mouse move.
class WindowToolTip final : public ToolTip {
public:
    void show(POINT point, const std::wstring& text, int duration) override
    {
        Window::ToolTips::showText(point, text, std::max(duration, 0));
    }
    void hide() override { Window::ToolTips::hide(); }
};

POINT lowerLeftOf(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // GetWindowRect gives screen coordinates, which the tooltip's track position takes.
    return POINT{rect.left, rect.bottom + 1};
}

} // namespace

std::wstring translateDialogText(const wchar_t* text)
{
    return Translate::translateDialogText(text);
}

std::wstring translateMessageText(const wchar_t* text)
{
    return Translate::translateMessageText(text);
}

System::Seam<ToolTip*>& toolTip()
{
    static System::Seam<ToolTip*> seam(System::SeamThread::Ui, &OwnToolTip::instance());
    return seam;
}

void useWindowToolTip()
{
    // Static, since the seam only borrows the pointer and it must outlive every later request.
    static WindowToolTip windowToolTip;
    toolTip().install(&windowToolTip);
}

void showToolTip(POINT point, const wchar_t* text, int duration)
{
    toolTip().get()->show(point, translateMessageText(text), duration);
}

void showToolTipBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text)
{
    // Only the caption is translated; the text is shown as given.
    toolTip().get()->show(lowerLeftOf(window), translateMessageText(caption) + L" " + text, 3000);
}

void showToolTipUnderWindow(HWND window, const wchar_t* text)
{
    showToolTip(lowerLeftOf(window), text, 3000);
}

void hideToolTip()
{
    toolTip().get()->hide();
}

System::Seam<MenuOpenPoint>& menuOpenPoint()
{
    // Outside a menu's command there is no point: the dialogs take the mouse pointer.
    static System::Seam<MenuOpenPoint> seam(System::SeamThread::Ui, [] { return std::optional<POINT>(); });
    return seam;
}

std::optional<POINT> getMenuOpenPoint()
{
    // Calls whatever function the seam holds at this moment.
    return menuOpenPoint().get()();
}

float getDisplayScale()
{
    const Setting::SettingService* settings = System::Singleton<Setting::SettingService>::find();
    return settings != nullptr ? settings->system.dpiScale : 1.0f;
}

bool isEnterSubmitEnabled()
{
    const Setting::SettingService* settings = System::Singleton<Setting::SettingService>::find();
    return settings != nullptr && settings->enableEnterSubmit != 0;
}

} // namespace Dialog
