#pragma once

#include "system/Seam.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace Window {

class RootMenu;

// What insertItem returns: the menu that holds the item and its command id.
struct MenuItem {
    HMENU menu = nullptr;
    int32_t commandId = 0;

    // The item shows a radio mark instead of a check mark.
    void setRadioCheck() const;
};

// The menu texts as the active language file gives them (its "Menu" section).
std::wstring translateMenuText(const std::wstring& text);

// A menu whose items' commands are numbered and kept by its root. The parent menu owns the
// handle of a submenu. UI thread only.
class BaseMenu {
public:
    // Appends a new submenu with the caption (untranslated) to the parent.
    BaseMenu(BaseMenu& parent, const wchar_t* caption);
    virtual ~BaseMenu() = default;
    BaseMenu(const BaseMenu&) = delete;
    BaseMenu& operator=(const BaseMenu&) = delete;

    MenuItem insertItem(const wchar_t* caption, std::function<void()> action);
    void insertSeparator();
    // Position of the item that opens the submenu, or -1.
    int findSubMenuPosition(HMENU subMenu) const;

    HMENU getHandle() const { return menu_; }
    RootMenu& getRoot() const { return *root_; }

protected:
    // For a root: the handle is made by the derived class.
    BaseMenu(RootMenu* root, HMENU menu) : root_(root), menu_(menu) {}

    RootMenu* root_;
    HMENU menu_;
};

// A menu that numbers the commands of itself and its submenus from 40000, in registration order;
// ids are never reused while the root lives.
class RootMenu : public BaseMenu {
public:
    static constexpr int32_t firstCommandId = 40000;

    int32_t addCommand(std::function<void()> action);
    // The action of the id, or null.
    const std::function<void()>* findCommand(int32_t commandId) const;
    // Runs the action of the id; false when the id has none.
    bool runCommand(int32_t commandId) const;

protected:
    explicit RootMenu(HMENU menu) : BaseMenu(this, menu) {}

private:
    std::unordered_map<int32_t, std::function<void()>> commands_;
};

// A right-click menu that lives for one show.
class PopupMenu : public RootMenu {
public:
    PopupMenu();
    ~PopupMenu() override;

    // Shows the menu at the cursor, owned by the main window, then runs the chosen command.
    // closed runs when the menu has closed, chosen or not.
    void show(const std::function<void()>& closed = {});
    // Runs a command as show does when it is chosen (the tracking flag set meanwhile).
    void choose(int32_t commandId);

    // True while a popup menu is shown and while its chosen command runs: controls keep their
    // hover highlight meanwhile.
    static bool isTracking() { return tracking; }

    // Given the menu and where the pointer was when it was asked for, returns the chosen command
    // id or 0: by default the user chooses; tests choose instead.
    using Chooser = std::function<int32_t(HMENU menu, POINT pointer)>;
    static System::Seam<Chooser>& chooser();

private:
    static inline bool tracking = false;
};

} // namespace Window
