#pragma once

namespace Window {
class WindowMenu;
class WindowService;
} // namespace Window

namespace Menu {

// One top menu of the menu bar: createMenu fills it, and runs again after a language change has
// emptied the bar.
class MenuBase {
public:
    virtual ~MenuBase() = default;
    virtual void createMenu() = 0;
};

} // namespace Menu
