#pragma once

#include "menu/MenuBase.h"

namespace Window {
class WindowService;
}

namespace Menu {

// "設定": one item per settings dialog, no default keys.
class SettingMenu : public MenuBase {
public:
    explicit SettingMenu(Window::WindowService& window) : window_(window) {}
    void createMenu() override;

    static void showBackupSetting();

private:
    Window::WindowService& window_;
};

} // namespace Menu
