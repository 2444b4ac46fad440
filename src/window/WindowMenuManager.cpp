/*
 * Builds and maintains the main window's menu bar. The manager creates the bar, and its five top
 * menus write their translated captions at fixed positions in it. Callbacks keyed by command id
 * enable, check and rename items each time updateMenuState runs. Item lists reserve a run of
 * consecutive command ids up front and refill their menu from a provider on every update, until
 * registerShortcuts freezes them. An item text may carry a shortcut part after a tab, which
 * setMenuShortcutText replaces and setMenuItemText keeps.
 */
#include "window/WindowMenuManager.h"

#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/ShortcutService.h"

#include <utility>

namespace Window {

namespace {

// Only the manager's constructor calls this, from its initializer list, so a failure is reported
// with that constructor as the place and nothing of the base is built yet.
HMENU createMenuBar()
{
    HMENU bar = ::CreateMenu();
    if (!bar) {
        throw System::Exception::fromLastError("CreateMenu", "Window::WindowMenuManager::WindowMenuManager");
    }
    return bar;
}

void deleteAllItems(HMENU menu, const char* place)
{
    // Always deletes position 0 until the count reaches zero; a failed delete throws, because
    // otherwise the count would never drop and the loop would not end.
    while (::GetMenuItemCount(menu) > 0) {
        if (!::DeleteMenu(menu, 0, MF_BYPOSITION)) {
            throw System::Exception::fromLastError("DeleteMenu", place);
        }
    }
}

void setText(HMENU menu, int32_t commandId, const std::wstring& text)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    // The field is non-const in the structure, but with MIIM_STRING SetMenuItemInfoW only reads
    // the text.
    info.dwTypeData = const_cast<wchar_t*>(text.c_str());
    ::SetMenuItemInfoW(menu, static_cast<UINT>(commandId), FALSE, &info);
}

} // namespace

WindowMenu::WindowMenu(WindowMenuManager& manager, const wchar_t* caption, int position)
    : BaseMenu(manager, caption), caption_(caption), position_(position)
{
}

// Only the items inside each top menu go; the five entries of the bar stay, so the positions
// updateText writes to remain valid.
void WindowMenu::DeleteMenuItem(WindowMenuManager& manager)
{
    for (WindowMenu* menu :
         {&manager.fileMenu, &manager.editMenu, &manager.displayMenu, &manager.settingMenu, &manager.etcMenu}) {
        deleteAllItems(menu->menu_, "Window::WindowMenu::DeleteMenuItem");
    }
}

// The caption is set by position (TRUE) in the root's bar, so position_ must match where this top
// menu sits there, 0 to 4.
void WindowMenu::updateText()
{
    std::wstring text = translateMenuText(caption_);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    ::SetMenuItemInfoW(root_->getHandle(), static_cast<UINT>(position_), TRUE, &info);
}

void WindowMenu::ItemList::updateItemList(bool numbered)
{
    // A frozen list keeps the items it had when registerShortcuts ran, so the ids registered as
    // shortcuts keep the texts their names were built from.
    if (frozen) {
        return;
    }
    deleteAllItems(menu, "Window::WindowMenu::DeleteMenuItem");
    // Without a provider the list is empty and the menu is left with no items.
    const std::vector<const wchar_t*> texts = provider ? provider() : std::vector<const wchar_t*>{};
    // Texts past the reserved commands would get ids without actions.
    const size_t shown = std::min(texts.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < shown; ++i) {
        // A null text becomes an empty item rather than ending the list.
        std::wstring text = texts[i] ? texts[i] : L"";
        if (numbered) {
            // Example: the third text "a.txt" becomes "&3 a.txt", so the key 3 picks it; from the
            // tenth on, only the first digit after & is the accelerator.
            text = L"&" + std::to_wstring(i + 1) + L" " + text;
            // The longest text the numbered format has room for.
            text.resize(std::min<size_t>(text.size(), 519));
        }
        // Item i gets id firstId + i, the command addItemList bound to action(i).
        if (!::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(firstId + static_cast<int32_t>(i)), text.c_str())) {
            throw System::Exception::fromLastError("AppendMenu", "Window::WindowMenu::ItemList::updateItemList");
        }
    }
}

void WindowMenu::ItemList::registerShortcuts(const WindowMenu& topMenu)
{
    // The list is rebuilt without numbers, so the menu shows the plain texts, and it is frozen so
    // later updates leave it as is.
    updateItemList(false);
    frozen = true;
    auto* shortcuts = System::Singleton<ShortcutService>::find();
    // The list stays frozen even when no shortcut service exists.
    if (!shortcuts) {
        return;
    }
    const std::vector<const wchar_t*> texts = provider ? provider() : std::vector<const wchar_t*>{};
    const size_t shown = std::min(texts.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < shown; ++i) {
        // Example: a top caption that translates to "File" and the text "a.txt" name the command
        // "File:a.txt".
        const std::wstring name = translateMenuText(topMenu.getCaption()) + L":" + (texts[i] ? texts[i] : L"");
        shortcuts->registerCommand(name, 0, {}, menu, firstId + static_cast<int32_t>(i));
    }
}

WindowMenuManager::WindowMenuManager() : RootMenu(createMenuBar()) {}

WindowMenuManager::~WindowMenuManager()
{
    // Attached to a window, the bar went with it.
    if (::IsMenu(menu_)) {
        ::DestroyMenu(menu_);
    }
}

void WindowMenuManager::setEnableCallback(const MenuItem& item, BoolCallback callback)
{
    enableCallbacks_.emplace(item.commandId, std::move(callback));
}

void WindowMenuManager::setCheckCallback(const MenuItem& item, BoolCallback callback)
{
    checkCallbacks_.emplace(item.commandId, std::move(callback));
}

void WindowMenuManager::setTextCallback(const MenuItem& item, TextCallback callback)
{
    textCallbacks_.emplace(item.commandId, std::move(callback));
}

WindowMenu::ItemList* WindowMenuManager::addItemList(BaseMenu& menu, int count, std::function<void(int)> action,
                                                     WindowMenu::ItemList::TextsProvider provider)
{
    // Each captured i gives command i its own index. firstId is the id of the first command, and
    // the list assumes the following ids come one by one; with a count of 0, firstId stays 0 and
    // the list never shows an item.
    int32_t firstId = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t id = menu.getRoot().addCommand([action, i] { action(i); });
        if (i == 0) {
            firstId = id;
        }
    }
    // The menu handle is taken now, so the list refills that menu even if its items were deleted
    // in between.
    itemLists_.push_back({menu.getHandle(), firstId, count, std::move(provider), false});
    return &itemLists_.back();
}

void WindowMenuManager::registerShortcut(const TopMenuItem& item, int32_t defaultCode)
{
    if (auto* shortcuts = System::Singleton<ShortcutService>::find()) {
        shortcuts->registerCommand(getItemText(item), defaultCode, {}, item.item.menu, item.item.commandId);
    }
}

std::wstring WindowMenuManager::getItemText(const TopMenuItem& item) const
{
    return translateMenuText(item.topMenu->getCaption()) + L":" + getMenuText(item.item.menu, item.item.commandId);
}

std::wstring WindowMenuManager::getMenuText(HMENU menu, int32_t commandId)
{
    // The call without a buffer gives the length without the terminator; the second call copies
    // into length + 1 units, and the resize drops the terminator. Example: "Open\tCtrl+O" has
    // length 11, a buffer of 12 and 11 copied. An unknown id or an empty text gives an empty
    // string.
    const int length = ::GetMenuStringW(menu, static_cast<UINT>(commandId), nullptr, 0, MF_BYCOMMAND);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetMenuStringW(menu, static_cast<UINT>(commandId), text.data(), length + 1, MF_BYCOMMAND);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

void WindowMenuManager::setMenuShortcutText(HMENU menu, int32_t commandId, const std::wstring& shortcut)
{
    std::wstring text = getMenuText(menu, commandId);
    // Without a tab, find gives npos and the whole text stays. Example: "Open\tCtrl+O" with
    // "Ctrl+P" becomes "Open\tCtrl+P"; with an empty shortcut it becomes "Open".
    text = text.substr(0, text.find(L'\t'));
    if (!shortcut.empty()) {
        text += L"\t" + shortcut;
    }
    setText(menu, commandId, text);
}

void WindowMenuManager::setMenuItemText(HMENU menu, int32_t commandId, const std::wstring& text)
{
    const std::wstring current = getMenuText(menu, commandId);
    const size_t tab = current.find(L'\t');
    // The old suffix is kept together with its tab. Example: "Save as" on "Save\tCtrl+S" gives
    // "Save as\tCtrl+S".
    setText(menu, commandId, text + (tab == std::wstring::npos ? std::wstring() : current.substr(tab)));
}

void WindowMenuManager::updateMenuState()
{
    // By command on the bar handle, the lookup also searches its submenus; the callbacks run in
    // the map's own order.
    for (const auto& [id, callback] : enableCallbacks_) {
        ::EnableMenuItem(menu_, static_cast<UINT>(id), MF_BYCOMMAND | (callback() ? MF_ENABLED : MF_GRAYED));
    }
    for (const auto& [id, callback] : checkCallbacks_) {
        ::CheckMenuItem(menu_, static_cast<UINT>(id), MF_BYCOMMAND | (callback() ? MF_CHECKED : MF_UNCHECKED));
    }
    for (const auto& [id, callback] : textCallbacks_) {
        // A null text leaves the item's text as it is.
        if (const wchar_t* text = callback()) {
            setMenuItemText(menu_, id, text);
        }
    }
    for (WindowMenu::ItemList& list : itemLists_) {
        // Frozen lists return at once; the others are refilled, numbered.
        list.updateItemList(true);
    }
}

void WindowMenuManager::clearMenus()
{
    // Items go first, then only the shortcut entries bound to a menu. Pointers that addItemList
    // returned are no longer valid after itemLists_ is cleared.
    WindowMenu::DeleteMenuItem(*this);
    if (auto* shortcuts = System::Singleton<ShortcutService>::find()) {
        shortcuts->removeEntries([](const Shortcut& entry) { return entry.menu != nullptr; });
    }
    enableCallbacks_.clear();
    checkCallbacks_.clear();
    textCallbacks_.clear();
    itemLists_.clear();
    // The captions are translated again for the new language.
    for (WindowMenu* menu : {&fileMenu, &editMenu, &displayMenu, &settingMenu, &etcMenu}) {
        menu->updateText();
    }
}

} // namespace Window
