#pragma once

#include "window/BaseMenu.h"

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Window {

class WindowMenuManager;

// One top menu of the menu bar.
class WindowMenu : public BaseMenu {
public:
    // A run of consecutive commands whose item texts are rebuilt from a provider each time a menu
    // opens (recent files), until its items were registered as shortcuts.
    struct ItemList {
        using TextsProvider = std::function<std::vector<const wchar_t*>()>;

        // numbered: the texts get the accelerators 1, 2, ... ("&1 text").
        void updateItemList(bool numbered);
        // Rebuilds once without numbers, freezes the list and registers its items as shortcut
        // commands named after the top menu.
        void registerShortcuts(const WindowMenu& topMenu);

        HMENU menu;
        int32_t firstId;
        int32_t count;
        TextsProvider provider;
        bool frozen = false;
    };

    WindowMenu(WindowMenuManager& manager, const wchar_t* caption, int position);

    // Removes every item of the five top menus.
    static void DeleteMenuItem(WindowMenuManager& manager);
    // The menu bar shows the translated caption again.
    void updateText();

    const wchar_t* getCaption() const { return caption_; }

private:
    const wchar_t* caption_;
    int position_;
};

// A menu item together with the top menu that holds it: what names it as a shortcut command.
struct TopMenuItem {
    MenuItem item;
    const WindowMenu* topMenu;
};

// The menu bar of the main window: its five top menus, the callbacks that enable, check and
// rename items when a menu opens, and the dynamic item lists. UI thread only.
class WindowMenuManager : public RootMenu {
public:
    using BoolCallback = std::function<bool()>;
    using TextCallback = std::function<const wchar_t*()>;

    WindowMenuManager();
    ~WindowMenuManager() override;

    // The first callback of an item stays.
    void setEnableCallback(const MenuItem& item, BoolCallback callback);
    void setCheckCallback(const MenuItem& item, BoolCallback callback);
    void setTextCallback(const MenuItem& item, TextCallback callback);
    // count commands with consecutive ids, command i running action(i).
    WindowMenu::ItemList* addItemList(BaseMenu& menu, int count, std::function<void(int)> action,
                                      WindowMenu::ItemList::TextsProvider provider);

    void registerShortcut(const TopMenuItem& item, int32_t defaultCode);
    // Translated top caption, ":", and the item's current text: the command's name.
    std::wstring getItemText(const TopMenuItem& item) const;

    static void setMenuShortcutText(HMENU menu, int32_t commandId, const std::wstring& shortcut);
    static void setMenuItemText(HMENU menu, int32_t commandId, const std::wstring& text);
    // The item text as the menu has it (with its shortcut part).
    static std::wstring getMenuText(HMENU menu, int32_t commandId);

    // Runs every callback and rebuilds the live lists; called as a menu of the bar opens.
    void updateMenuState();
    // Before the menus are filled again for a new language: empties the top menus and forgets
    // the callbacks, the lists and the shortcut commands of menu items. Command ids go on counting.
    void clearMenus();

    HMENU getMenuBar() const { return menu_; }

    WindowMenu fileMenu{*this, L"ファイル", 0};
    WindowMenu editMenu{*this, L"編集", 1};
    WindowMenu displayMenu{*this, L"表示", 2};
    WindowMenu settingMenu{*this, L"設定", 3};
    WindowMenu etcMenu{*this, L"その他", 4};

private:
    std::unordered_map<int32_t, BoolCallback> enableCallbacks_;
    std::unordered_map<int32_t, BoolCallback> checkCallbacks_;
    std::unordered_map<int32_t, TextCallback> textCallbacks_;
    // A deque: the pointers addItemList returns stay valid.
    std::deque<WindowMenu::ItemList> itemLists_;
};

} // namespace Window
