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

struct ToolTipFunctions {
    ToolTipShow show;
    ToolTipHide hide;
};

ToolTipFunctions& toolTipFunctions()
{
    static ToolTipFunctions current;
    return current;
}

MenuOpenPoint& menuOpenPoint()
{
    static MenuOpenPoint current;
    return current;
}

// The dialogs' own tracking tooltip, for runs without the window layer's.
class OwnToolTip {
public:
    void show(POINT point, const std::wstring& text, int duration)
    {
        if (!ensureWindow()) {
            return;
        }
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

    void hide()
    {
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
        if (window_ != nullptr && ::IsWindow(window_)) {
            return true;
        }
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                    0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) {
            return false;
        }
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

POINT lowerLeftOf(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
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

void setToolTip(ToolTipShow show, ToolTipHide hide)
{
    toolTipFunctions() = {std::move(show), std::move(hide)};
}

void useWindowToolTip()
{
    // The dialogs' "0 or less" keeps the tip: they never ask for a hide on mouse move.
    setToolTip([](POINT point, const std::wstring& text,
                  int duration) { Window::ToolTips::showText(point, text, std::max(duration, 0)); },
               [] { Window::ToolTips::hide(); });
}

void showToolTip(POINT point, const wchar_t* text, int duration)
{
    const std::wstring shown = translateMessageText(text);
    if (toolTipFunctions().show) {
        toolTipFunctions().show(point, shown, duration);
    } else {
        OwnToolTip::instance().show(point, shown, duration);
    }
}

void showToolTipBelowWindow(HWND window, const wchar_t* caption, const std::wstring& text)
{
    const std::wstring shown = translateMessageText(caption) + L" " + text;
    if (toolTipFunctions().show) {
        toolTipFunctions().show(lowerLeftOf(window), shown, 3000);
    } else {
        OwnToolTip::instance().show(lowerLeftOf(window), shown, 3000);
    }
}

void showToolTipUnderWindow(HWND window, const wchar_t* text)
{
    showToolTip(lowerLeftOf(window), text, 3000);
}

void hideToolTip()
{
    if (toolTipFunctions().hide) {
        toolTipFunctions().hide();
    } else {
        OwnToolTip::instance().hide();
    }
}

void setMenuOpenPoint(MenuOpenPoint provider)
{
    menuOpenPoint() = std::move(provider);
}

std::optional<POINT> getMenuOpenPoint()
{
    return menuOpenPoint() ? menuOpenPoint()() : std::nullopt;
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
