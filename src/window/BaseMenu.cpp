/*
 * Builds Win32 menus whose items run closures, with each item's command numbered and kept by the
 * root menu that all its submenus share. Captions pass through the language translation when it is
 * active. A popup menu owns its handle, shows itself through a replaceable chooser and then runs
 * the closure of the chosen id.
 */
#include "window/BaseMenu.h"

#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/PopupPointer.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include <utility>

namespace Window {

namespace {

// The user chooses: the menu tracks at the pointer, owned by the main window.
int32_t trackAtPointer(HMENU menu, POINT pointer)
{
    // With TPM_RETURNCMD the call returns the chosen command id, or 0 when the menu is dismissed,
    // instead of posting WM_COMMAND to the owner; TPM_NONOTIFY sends no notification messages.
    return static_cast<int32_t>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pointer.x,
                                                 pointer.y, 0, WindowService::findMainWindow(), nullptr));
}

} // namespace

void MenuItem::setRadioCheck() const
{
    // Only the item type is set (MIIM_FTYPE), and the item is found by its command id, not by its
    // position.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    info.fType = MFT_RADIOCHECK;
    ::SetMenuItemInfoW(menu, static_cast<UINT>(commandId), FALSE, &info);
}

std::wstring translateMenuText(const std::wstring& text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // With no translation service or no active language the caption comes back unchanged.
    if (!translate || !Translate::TranslateService::isActive()) {
        return text;
    }
    return translate->translateMenuText(text);
}

BaseMenu::BaseMenu(BaseMenu& parent, const wchar_t* caption) : root_(parent.root_)
{
    constexpr const char* place = "Window::BaseMenu::BaseMenu";
    menu_ = ::CreatePopupMenu();
    if (!menu_) {
        throw System::Exception::fromLastError("CreatePopupMenu", place);
    }
    const std::wstring text = translateMenuText(caption);
    if (!::InsertMenuW(parent.menu_, static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP | MF_STRING,
                       reinterpret_cast<UINT_PTR>(menu_), text.c_str())) {
        // The error is taken before DestroyMenu, which could overwrite the last error. The handle
        // is destroyed here because no parent took it.
        const System::Exception error = System::Exception::fromLastError("InsertMenu", place);
        ::DestroyMenu(menu_);
        throw error;
    }
}

MenuItem BaseMenu::insertItem(const wchar_t* caption, std::function<void()> action)
{
    // The id is registered before the item is inserted; when the insertion throws, that id stays
    // taken.
    const int32_t id = root_->addCommand(std::move(action));
    const std::wstring text = translateMenuText(caption);
    if (!::InsertMenuW(menu_, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(id),
                       text.c_str())) {
        throw System::Exception::fromLastError("InsertMenu", "Window::BaseMenu::insertItem");
    }
    return {menu_, id};
}

void BaseMenu::insertSeparator()
{
    if (!::InsertMenuW(menu_, static_cast<UINT>(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) {
        throw System::Exception::fromLastError("InsertMenu", "Window::BaseMenu::insertSeparator");
    }
}

int BaseMenu::findSubMenuPosition(HMENU subMenu) const
{
    const int count = ::GetMenuItemCount(menu_);
    for (int i = 0; i < count; ++i) {
        // A null handle is never matched, since GetSubMenu returns null for every plain item and
        // would match the first of them.
        if (subMenu && ::GetSubMenu(menu_, i) == subMenu) {
            return i;
        }
    }
    return -1;
}

int32_t RootMenu::addCommand(std::function<void()> action)
{
    // Ids follow the current map size: the first command gets 40000 and the third 40002. No shown
    // code removes an entry, so each id is new.
    const auto id = static_cast<int32_t>(firstCommandId + commands_.size());
    commands_.emplace(id, std::move(action));
    return id;
}

const std::function<void()>* RootMenu::findCommand(int32_t commandId) const
{
    const auto found = commands_.find(commandId);
    return found == commands_.end() ? nullptr : &found->second;
}

bool RootMenu::runCommand(int32_t commandId) const
{
    const std::function<void()>* action = findCommand(commandId);
    if (!action) {
        return false;
    }
    // A copy runs: the command may empty the menus (a language change fills them again), which
    // would destroy the function while it runs.
    if (const std::function<void()> run = *action) {
        run();
    }
    return true;
}

PopupMenu::PopupMenu() : RootMenu(::CreatePopupMenu())
{
    if (!menu_) {
        throw System::Exception::fromLastError("CreatePopupMenu", "Window::PopupMenu::PopupMenu");
    }
}

PopupMenu::~PopupMenu()
{
    // DestroyMenu also destroys the submenus inserted into this menu. A failure is logged, because
    // a destructor must not throw.
    if (!::DestroyMenu(menu_)) {
        const System::Exception error =
            System::Exception::fromLastError("DestroyMenu", "Window::PopupMenu::~PopupMenu");
        System::Log::error("Window::PopupMenu::~PopupMenu", "%s", error.what());
    }
}

System::Seam<PopupMenu::Chooser>& PopupMenu::chooser()
{
    // One seam for the program, made on first use with trackAtPointer as its default and bound to
    // the UI thread.
    static System::Seam<Chooser> seam(System::SeamThread::Ui, trackAtPointer);
    return seam;
}

void PopupMenu::show(const std::function<void()>& closed)
{
    // Read before yielding: the pointer where the menu was asked for (the display's pending
    // events move it), and a chooser of our own that nothing run meanwhile can replace under us.
    POINT pointer;
    if (!::GetCursorPos(&pointer)) {
        throw System::Exception::fromLastError("GetCursorPos", "Window::PopupMenu::show");
    }
    const Chooser pick = chooser().get();
    const HMENU menu = menu_;
    // The flag is set only while the chooser runs. closed runs before the chosen command, and 0
    // means the menu was dismissed.
    tracking = true;
    yieldPointerToPopup();
    const int32_t chosen = pick(menu, pointer);
    tracking = false;
    if (closed) {
        closed();
    }
    if (chosen != 0) {
        choose(chosen);
    }
    // Keys may have been released while the menu had the input.
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        mouse->getKeyboard().checkKeyRelease();
    }
}

void PopupMenu::choose(int32_t commandId)
{
    // The flag is reset when the scope ends, even if the command throws.
    struct Tracking {
        Tracking() { tracking = true; }
        ~Tracking() { tracking = false; }
    } scope;
    runCommand(commandId);
}

} // namespace Window
