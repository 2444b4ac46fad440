#pragma once

#include "component/timeline/EditComponent.h"
#include "menu/MenuBase.h"
#include "window/WindowMenuManager.h"

#include <functional>

namespace Window {
class WindowService;
}

namespace Menu {

// The menu bar's "表示": shows and hides the tool windows, zooms the preview, switches the
// preview's display options and plays. Built once after every window exists; createMenu may run
// again after the menus were emptied for a new language. UI thread only.
class DisplayMenu : public MenuBase {
public:
    explicit DisplayMenu(Window::WindowService& windows);
    DisplayMenu(const DisplayMenu&) = delete;
    DisplayMenu& operator=(const DisplayMenu&) = delete;

    void createMenu() override;

    // The preview zoom after a zoom in or out from zoom (0: the fitting percentage fit).
    static int stepZoom(int zoom, int fit, bool zoomIn);

private:
    Window::TopMenuItem add(Window::BaseMenu& menu, const wchar_t* caption, std::function<void()> action,
                            int32_t shortcut = 0);
    void addWindowItems();
    void addPreviewZoom();
    void addTimelineZoom();
    void addTimelineToggle(const wchar_t* caption, void (Component::EditComponent::*toggle)(),
                           int Component::EditComponent::Settings::*setting);

    Window::WindowService& windows_;
    Window::WindowMenu& menu_;
};

} // namespace Menu
