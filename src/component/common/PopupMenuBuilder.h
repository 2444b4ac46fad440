#pragma once

#include "edit/MenuBuilder.h"
#include "window/BaseMenu.h"

namespace Component {

// Lets the model's menus (the scene menu) fill a window menu. UI thread only.
class PopupMenuBuilder : public Edit::MenuBuilder {
public:
    explicit PopupMenuBuilder(Window::BaseMenu& menu) : menu_(menu) {}

    void addItem(const wchar_t* caption, bool enabled, std::function<void()> action) override
    {
        const Window::MenuItem item = menu_.insertItem(caption, std::move(action));
        if (!enabled) {
            ::EnableMenuItem(item.menu, item.commandId, MF_BYCOMMAND | MF_GRAYED);
        }
    }
    void addSeparator() override { menu_.insertSeparator(); }

private:
    Window::BaseMenu& menu_;
};

} // namespace Component
