/*
 * Supplies the output service's window-side calls. WindowOutputUi forwards each one to the save
 * dialog, message boxes, the window service, the task tray, or small setting dialogs built here.
 * When a writer is given, the save dialog gets an OutputSettingPanel under the name field; the
 * panel is sized from the OK button and realigned with it on every resize. Locking input also
 * greys the main window's first menu bar items. installOutputDialogs hands one WindowOutputUi to
 * the service, which then owns it through the unique pointer.
 */
#include "dialog/OutputDialogs.h"

#include "dialog/AviFileSaveDialog.h"
#include "dialog/DialogHost.h"
#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/ErrorDialog.h"
#include "dialog/FileDialog.h"
#include "dialog/MessageBoxHook.h"
#include "plugin/output/OutputService.h"
#include "system/Product.h"
#include "system/UniqueHandle.h"
#include "window/TaskTray.h"
#include "window/WindowService.h"

namespace Dialog {

namespace {

// The number of menu bar items, counted from the left, that the input lock greys out.
constexpr int lockedMenuItems = 5;
// The space kept between the right edge of the settings text and the OK button, in panel client
// units.
constexpr int panelGap = 8;
// Added to the OK button's height to give the panel's height.
constexpr int panelExtraHeight = 16;

// The setting panel of an output plug-in under the save dialog's name field: the plug-in's
// settings text and the button that opens its setting dialog.
class OutputSettingPanel : public FileDialogTemplate {
public:
    explicit OutputSettingPanel(Plugin::OutputPlugin& plugin)
        : FileDialogTemplate(Plugin::OutputPlugin::settingPanelTemplate), plugin_(plugin)
    {
    }

    // Gives the button and the text the OK button's font. Both are made as tall as OK, and the
    // button is also made as wide. The panel's height then becomes OK's height plus
    // panelExtraHeight; for example, a 23-unit OK button gives a 39-unit panel.
    void onInitDialog() override
    {
        const HWND button = ::GetDlgItem(getPanel(), Plugin::OutputPlugin::settingButtonId);
        const HWND text = ::GetDlgItem(getPanel(), Plugin::OutputPlugin::settingTextId);
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(getOkButtonFont()), FALSE);
        ::SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(getOkButtonFont()), FALSE);
        ::SetWindowTextW(button, translateDialogText(L"設定").c_str());
        ::SetWindowTextW(text, plugin_.getSettingText().c_str());
        const RECT ok = childRect(getOkButton());
        const int okWidth = ok.right - ok.left;
        const int okHeight = ok.bottom - ok.top;
        ::SetWindowPos(button, nullptr, 0, 0, okWidth, okHeight, SWP_NOMOVE | SWP_NOZORDER);
        const RECT textRect = childRect(text);
        ::SetWindowPos(text, nullptr, 0, 0, textRect.right - textRect.left, okHeight, SWP_NOMOVE | SWP_NOZORDER);
        RECT panel{};
        ::GetWindowRect(getPanel(), &panel);
        ::SetWindowPos(getPanel(), nullptr, 0, 0, panel.right - panel.left, okHeight + panelExtraHeight,
                       SWP_NOMOVE | SWP_NOZORDER);
    }

    // The button follows OK's left edge and keeps its own vertical place. The text stretches to
    // end panelGap before OK, never below zero width: with OK at 400 and the text at 10, the width
    // is 382. Returns early while any of the three windows is missing.
    void onSizeDialog() override
    {
        const HWND button = ::GetDlgItem(getPanel(), Plugin::OutputPlugin::settingButtonId);
        const HWND text = ::GetDlgItem(getPanel(), Plugin::OutputPlugin::settingTextId);
        if (getOkButton() == nullptr || button == nullptr || text == nullptr) {
            return;
        }
        const RECT ok = childRect(getOkButton());
        const RECT buttonRect = childRect(button);
        ::SetWindowPos(button, nullptr, ok.left, buttonRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        const RECT textRect = childRect(text);
        ::SetWindowPos(text, nullptr, 0, 0, std::max<int>(ok.left - panelGap - textRect.left, 0),
                       textRect.bottom - textRect.top, SWP_NOMOVE | SWP_NOZORDER);
    }

    void onCommandDialog(int controlId) override
    {
        if (controlId != Plugin::OutputPlugin::settingButtonId) {
            return;
        }
        // The text is read again after the writer's setting dialog closes, because that dialog may
        // have changed what it shows.
        plugin_.showSetting(getPanel());
        ::SetDlgItemTextW(getPanel(), Plugin::OutputPlugin::settingTextId, plugin_.getSettingText().c_str());
    }

private:
    // A window's rectangle in the panel's client coordinates.
    RECT childRect(HWND window) const
    {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        ::MapWindowPoints(HWND_DESKTOP, getPanel(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    Plugin::OutputPlugin& plugin_;
};

void lockMenuBar(bool enabled)
{
    // Does nothing without a main window or its menu. DrawMenuBar makes the greyed or enabled
    // state show at once.
    const HWND main = Window::WindowService::findMainWindow();
    const HMENU menu = main != nullptr ? ::GetMenu(main) : nullptr;
    if (menu == nullptr) {
        return;
    }
    for (int position = 0; position < lockedMenuItems; ++position) {
        ::EnableMenuItem(menu, UINT(position), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    ::DrawMenuBar(main);
}

bool showPngMenu(HWND owner, int& transparent)
{
    // The menu is destroyed when owned leaves scope, on every return path.
    const System::UniqueHandle<HMENU, &::DestroyMenu> owned(::CreatePopupMenu());
    if (!owned) {
        return false;
    }
    const HMENU menu = owned.get();
    const std::wstring withAlpha = translateDialogText(L"PNGファイル(透過付き)");
    const std::wstring withoutAlpha = translateDialogText(L"PNGファイル(透過無し)");
    ::AppendMenuW(menu, MF_STRING | (transparent != 0 ? MF_CHECKED : 0), 1, withAlpha.c_str());
    ::AppendMenuW(menu, MF_STRING | (transparent == 0 ? MF_CHECKED : 0), 2, withoutAlpha.c_str());
    POINT point{};
    ::GetCursorPos(&point);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command, and 0 when
    // the menu is dismissed. TPM_NONOTIFY keeps the owner from getting menu notifications.
    const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, owner, nullptr);
    if (chosen == 0) {
        // A dismissed menu leaves transparent unchanged.
        return false;
    }
    transparent = chosen == 1 ? 1 : 0;
    return true;
}

bool showJpegSetting(HWND owner, const std::wstring& title, int& quality)
{
    DialogTemplate dialog(title.c_str());
    // The field is limited to 1 to 100; quality is written back only on confirm.
    DialogItemInteger* item = dialog.addItemInteger(L"JPEG品質", quality, 1, 100);
    if (!dialog.create(0, owner)) {
        return false;
    }
    quality = item->value;
    return true;
}

bool showSequenceSetting(HWND owner, const std::wstring& title, int& transparent, int& quality)
{
    DialogTemplate dialog(title.c_str());
    // A non-zero transparent selects the second string, and zero selects the first.
    DialogItemListBox* choice = dialog.addItemListBox(L"PNG透明色", transparent != 0 ? 1 : 0);
    choice->addString(L"なし");
    choice->addString(L"あり");
    DialogItemInteger* item = dialog.addItemInteger(L"JPEG品質", quality, 1, 100);
    if (!dialog.create(0, owner)) {
        return false;
    }
    // Any index other than 0 is stored as 1.
    transparent = choice->selectedIndex != 0 ? 1 : 0;
    quality = item->value;
    return true;
}

// The output service's windows: the save dialog with the writer's setting panel, boxes in front
// of the main window, the window lock, the footer's progress, the balloon and the writers' dialogs.
class WindowOutputUi : public Plugin::OutputUi {
public:
    bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                            Plugin::OutputPlugin* plugin, bool defaultExtension, DWORD extraFlags) override
    {
        if (plugin == nullptr) {
            // Without a writer the dialog gets no panel. Otherwise the panel lives on the stack
            // only for the dialog's run.
            return Dialog::showSaveFileDialog(path, filter, title.c_str(), nullptr, defaultExtension, extraFlags);
        }
        OutputSettingPanel panel(*plugin);
        return Dialog::showSaveFileDialog(path, filter, title.c_str(), &panel, defaultExtension, extraFlags);
    }
    // The main window comes back to the front, so that the keys reach it again.
    int showMessageBox(const std::wstring& text, UINT type) override
    {
        // The text is translated, and the caption is always the product title.
        const int answer = showModalBox(translateMessageText(text.c_str()), System::productTitle, type);
        if (const HWND main = Window::WindowService::findMainWindow()) {
            ::SetForegroundWindow(main);
        }
        return answer;
    }
    void showError(const std::wstring& text) override { Dialog::showError(L"%s", text.c_str()); }
    void setInputLock(bool enabled, InputFilter filter) override
    {
        // The window service's lock is set first, and the menu bar then follows the same flag.
        Window::WindowService::setInputLock(enabled, std::move(filter));
        lockMenuBar(enabled);
    }
    void setProgressText(const std::wstring& title, const std::wstring& text, float ratio) override
    {
        // Skipped when the window service is not running.
        if (auto* windows = System::Singleton<Window::WindowService>::find()) {
            windows->setProgressText(translateDialogText(title.c_str()).c_str(), text.c_str(), ratio);
        }
    }
    void showBalloon() override { Window::TaskTray::showBalloon(); }
    // The window service serves as the wait-handle loop, so this is null when the service is not
    // running.
    Sync::WaitHandleRegistry* getLoop() override { return System::Singleton<Window::WindowService>::find(); }
    bool showAviSetting(HWND owner, std::wstring& video, std::wstring& audio) override
    {
        return AviFileSaveDialog(L"AVIファイル出力").show(owner, video, audio);
    }
    bool showJpegSetting(HWND owner, const std::wstring& title, int& quality) override
    {
        return Dialog::showJpegSetting(owner, title, quality);
    }
    bool showSequenceSetting(HWND owner, const std::wstring& title, int& transparent, int& quality) override
    {
        return Dialog::showSequenceSetting(owner, title, transparent, quality);
    }
    bool showPngMenu(HWND owner, int& transparent) override { return Dialog::showPngMenu(owner, transparent); }
};

} // namespace

void installOutputDialogs(Plugin::OutputService& service)
{
    // The service takes ownership of the new instance.
    service.setUi(std::make_unique<WindowOutputUi>());
}

} // namespace Dialog
