/*
 * Owns the top menus in bar order and rebuilds all of them on request or when the translation
 * service reports a language change. The listener is registered under this object and removed in
 * the destructor, so no callback reaches a destroyed bar.
 */
#include "menu/MenuBar.h"

#include "menu/DisplayMenu.h"
#include "menu/EditMenu.h"
#include "menu/EtcMenu.h"
#include "menu/FileMenu.h"
#include "menu/SettingMenu.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/WindowService.h"

namespace Menu {

MenuBar::MenuBar() : MenuBar(System::Singleton<Window::WindowService>::get()) {}

MenuBar::MenuBar(Window::WindowService& window) : window_(window)
{
    menus_.push_back(std::make_unique<FileMenu>(window));
    menus_.push_back(std::make_unique<EditMenu>(window));
    menus_.push_back(std::make_unique<DisplayMenu>(window));
    menus_.push_back(std::make_unique<SettingMenu>(window));
    menus_.push_back(std::make_unique<EtcMenu>(window));
    if (auto* translate = System::Singleton<Translate::TranslateService>::find()) {
        translate->addLanguageListener(this, [this] { createMenus(); });
    }
}

MenuBar::~MenuBar()
{
    if (auto* translate = System::Singleton<Translate::TranslateService>::find()) {
        translate->removeLanguageListeners(this);
    }
}

void MenuBar::addMenu(std::unique_ptr<MenuBase> menu)
{
    menus_.push_back(std::move(menu));
}

// The bar is emptied first so the menus are not filled on top of their old items. DrawMenuBar then
// repaints the bar with the new captions.
void MenuBar::createMenus()
{
    window_.clearMenus();
    for (const auto& menu : menus_) {
        menu->createMenu();
    }
    ::DrawMenuBar(window_.getMainWindow());
}

} // namespace Menu
