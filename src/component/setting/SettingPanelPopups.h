#pragma once

#include "effect/SettingPanel.h"

#include <vector>

namespace Window {
class BaseMenu;
}

namespace Component {

// The setting window's popup menus and tooltip as the effects reach them: start-up installs them
// (Effect::SettingPanel::popupSeam).
const Effect::SettingPanel::Popups& settingPanelPopups();

// The entries as items and submenus of menu, in order: what showMenu shows.
void buildPanelMenu(Window::BaseMenu& menu, const std::vector<Effect::PanelMenuEntry>& entries);

} // namespace Component
