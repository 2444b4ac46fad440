#pragma once

#include "menu/MenuBase.h"

#include <memory>
#include <vector>

namespace Window {
class WindowService;
}

namespace Menu {

// The menus of the menu bar, filled at start-up after the windows exist and filled again when
// the language changes. Other windows add their top menu with addMenu before the bar is filled.
class MenuBar {
public:
    MenuBar();
    explicit MenuBar(Window::WindowService& window);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    void addMenu(std::unique_ptr<MenuBase> menu);
    // Empties the bar and runs every createMenu again, then reads the key assignments again.
    void createMenus();

private:
    Window::WindowService& window_;
    std::vector<std::unique_ptr<MenuBase>> menus_;
};

} // namespace Menu
