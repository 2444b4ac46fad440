/*
 * Supplies the popup menu and tooltip that effect setting panels call through
 * Effect::SettingPanel::Popups, and converts panel menu entries into native menus. showMenu builds
 * the entries with buildPanelMenu and shows the menu. buildPanelMenu recurses into submenus.
 */
#include "component/setting/SettingPanelPopups.h"

#include "window/BaseMenu.h"
#include "window/ToolTips.h"

#include <windows.h>

namespace Component {

namespace {

class WindowPopups final : public Effect::SettingPanel::Popups {
public:
    void showMenu(const std::vector<Effect::PanelMenuEntry>& entries) const override
    {
        Window::PopupMenu menu;
        buildPanelMenu(menu, entries);
        menu.show();
    }

    void showTip(const std::wstring& text, TipText kind) const override
    {
        // Message tips appear at the cursor, while other tips are placed one cursor height below
        // it.
        if (kind == TipText::Message) {
            Window::ToolTips::showAtCursor(text.c_str(), -1);
            return;
        }
        ::POINT point{};
        ::GetCursorPos(&point);
        point.y += ::GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::showText(point, text, -1);
    }
};

} // namespace

// One function-local static instance, built on the first call; each call returns the same
// reference.
const Effect::SettingPanel::Popups& settingPanelPopups()
{
    static const WindowPopups popups;
    return popups;
}

void buildPanelMenu(Window::BaseMenu& menu, const std::vector<Effect::PanelMenuEntry>& entries)
{
    for (const Effect::PanelMenuEntry& entry : entries) {
        // An entry without a choose callback becomes a submenu built recursively from its
        // children.
        if (!entry.choose) {
            Window::BaseMenu sub(menu, entry.label.c_str());
            buildPanelMenu(sub, entry.children);
            if (!entry.enabled) {
                // A submenu is greyed by its position in the parent, found from its handle, since
                // it has no command id.
                const int at = menu.findSubMenuPosition(sub.getHandle());
                ::EnableMenuItem(menu.getHandle(), static_cast<UINT>(at), MF_BYPOSITION | MF_GRAYED);
            }
            continue;
        }
        const Window::MenuItem item = menu.insertItem(entry.label.c_str(), entry.choose);
        // Radio entries get the radio mark and their checked state.
        if (entry.radio) {
            item.setRadioCheck();
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                            MF_BYCOMMAND | (entry.checked ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

} // namespace Component
