#pragma once

#include "menu/MenuBase.h"

namespace Window {
class WindowService;
}

namespace Menu {

// "編集": cursor moves, the object commands, the frame-image copies, middle points, groups, the
// frame range, focus walks, undo and redo, and the cache discard. Most items are used through
// their keys, which run the command without the greying predicates: every command guards itself.
class EditMenu : public MenuBase {
public:
    explicit EditMenu(Window::WindowService& window) : window_(window) {}
    void createMenu() override;

    // Drops every media cache once its loader is idle, closes the cached input files and makes
    // the media effects and script list read their sources again.
    static void discardCaches();

private:
    Window::WindowService& window_;
};

} // namespace Menu
