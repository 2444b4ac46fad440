/*
 * Keeps the table of commands that keys run, together with names for keys and a file of
 * assignments that differ from the defaults. The constructor first lets the settings rename keys,
 * then reads the file into loadedCodes_ and loadedOrder_. registerCommand later gives each command
 * either its loaded code or its default, and shows that code in its menu item. executeKey maps a
 * key plus the modifiers held now to an entry and runs it, through the window service or the
 * entry's own action. saveFile writes changed codes back, along with loaded codes of commands not
 * registered in this run.
 */
#include "window/ShortcutService.h"

#include "setting/SettingService.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/KeyState.h"
#include "window/WindowDocument.h"
#include "window/WindowMenuManager.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include <exception>
#include <unordered_set>

namespace Window {

namespace {

constexpr const wchar_t* filePath = L"%AppData%\\keyboard.ini";
constexpr const char* sectionName = "shortcut";

// Built once on first use: letters and digits name themselves, codes 0x60 to 0x69 get the digit
// with (NumPad), and 0x70 to 0x7B become F1 to F12. The constructor can overwrite any entry
// afterwards.
std::unordered_map<int32_t, std::wstring>& keyNames()
{
    static std::unordered_map<int32_t, std::wstring> names = [] {
        std::unordered_map<int32_t, std::wstring> table{{0x00, L""}};
        for (wchar_t c = L'A'; c <= L'Z'; ++c) {
            table[c] = std::wstring(1, c);
        }
        for (wchar_t c = L'0'; c <= L'9'; ++c) {
            table[c] = std::wstring(1, c);
            table[0x60 + (c - L'0')] = std::wstring(1, c) + L" (NumPad)";
        }
        for (int i = 0; i < 12; ++i) {
            table[0x70 + i] = L"F" + std::to_wstring(i + 1);
        }
        const std::pair<int32_t, const wchar_t*> named[] = {
            {0x08, L"BackSpace"},  {0x09, L"Tab"},        {0x0D, L"Enter"},      {0x20, L"Space"},
            {0x2D, L"Insert"},     {0x2E, L"Delete"},     {0x24, L"Home"},       {0x23, L"End"},
            {0x21, L"PageUp"},     {0x22, L"PageDown"},   {0x26, L"↑"},          {0x28, L"↓"},
            {0x25, L"←"},          {0x27, L"→"},          {0x6F, L"/ (NumPad)"}, {0x6A, L"* (NumPad)"},
            {0x6D, L"- (NumPad)"}, {0x6B, L"+ (NumPad)"}, {0x6E, L". (NumPad)"},
        };
        for (const auto& [code, name] : named) {
            table[code] = name;
        }
        return table;
    }();
    return names;
}

// Only keys made of one to nine digits pass, so the std::stoi call later meets neither a
// non-number nor an int overflow.
bool isDecimal(const std::string& text)
{
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

const std::wstring* Shortcut::findKeyName(int32_t key)
{
    // Modifier bits are stripped first, so 0x4041 (Ctrl with key 0x41) finds the name A.
    const auto found = keyNames().find(key & keyMask);
    return found == keyNames().end() ? nullptr : &found->second;
}

std::wstring Shortcut::getCodeName(int32_t code)
{
    // An unassigned row.
    if (code == 0) {
        return {};
    }
    const std::wstring* key = findKeyName(code);
    if (!key) {
        System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", code);
        return {};
    }
    // Modifiers are always written in the order Ctrl, Shift, Alt, so 0x6041 gives Ctrl+Shift+A.
    std::wstring text;
    if (code & ctrl) {
        text += L"Ctrl+";
    }
    if (code & shift) {
        text += L"Shift+";
    }
    if (code & alt) {
        text += L"Alt+";
    }
    return text + *key;
}

ShortcutService::ShortcutService()
{
    if (const auto* settings = System::Singleton<Setting::SettingService>::find()) {
        // A settings entry renames a key code only when its key is decimal and its value is not
        // empty. The code is masked first, so a value stored under 16449 (0x4041) renames key
        // 0x41.
        for (const auto& [key, value] : settings->system.keyCode.get().getValues()) {
            if (!isDecimal(key)) {
                continue;
            }
            const std::wstring name = value.toString();
            if (!name.empty()) {
                keyNames()[std::stoi(key) & Shortcut::keyMask] = name;
            }
        }
    }
    loadFile();
}

void ShortcutService::loadFile()
{
    try {
        System::IniFile file;
        file.loadFile(filePath);
        // Sections are read as shortcut.0, shortcut.1 and so on up to the first missing number, so
        // a gap in the numbering ends the reading there.
        for (int n = 0; file.hasSection(std::string(sectionName) + "." + std::to_string(n)); ++n) {
            const System::IniFile::SectionRef section = file.getIndexedSection(sectionName, n);
            const std::wstring name = section.getValue("name").toString();
            const int32_t code = section.getValue("code").toInt();
            // A name that appears twice keeps its first code, and the later section is dropped.
            if (loadedCodes_.emplace(name, code).second) {
                loadedOrder_.push_back(name);
            }
        }
    } catch (const std::exception& error) {
        System::Log::verbose("Window::ShortcutService::loadFile", "%s", error.what());
    }
}

void ShortcutService::saveFile()
{
    try {
        System::IniFile::Save file(System::FileName::makeExpandedPath(filePath));
        int number = 0;
        // Sections are numbered afresh from 0 in writing order, so the file read back on the next
        // run has no gaps.
        auto write = [&](const std::wstring& name, int32_t code) {
            file.writeSection(std::string(sectionName) + "." + std::to_string(number++));
            file.writeValue("name", name);
            file.writeValue("code", std::to_wstring(code));
        };
        std::unordered_set<std::wstring> registered;
        for (const Shortcut& entry : entries_) {
            registered.insert(entry.name);
            // Entries still at their default code are left out of the file. On the next run
            // registerCommand gives them their default again.
            if (entry.code != entry.defaultCode) {
                write(entry.name, entry.code);
            }
        }
        // Commands not registered in this run (a plug-in not loaded, menus of another language)
        // keep what the user assigned to them.
        for (const std::wstring& name : loadedOrder_) {
            if (!registered.contains(name)) {
                // at cannot fail here, because each name in loadedOrder_ was added to loadedCodes_
                // in the same step.
                write(name, loadedCodes_.at(name));
            }
        }
        // An exception at any step, commit included, is only logged as a warning.
        file.commit();
    } catch (const std::exception& error) {
        System::Log::warn("Window::ShortcutService::saveFile", "%s", error.what());
    }
}

void ShortcutService::updateMenuText(const Shortcut& entry)
{
    if (entry.menu) {
        // Code 0 passes an empty text, which replaces any key text shown before.
        WindowMenuManager::setMenuShortcutText(entry.menu, entry.commandId,
                                               entry.code ? Shortcut::getCodeName(entry.code) : std::wstring());
    }
}

void ShortcutService::registerCommand(const std::wstring& name, int32_t defaultCode, std::function<void()> action,
                                      HMENU menu, int32_t commandId)
{
    int32_t code = 0;
    if (const auto loaded = loadedCodes_.find(name); loaded != loadedCodes_.end()) {
        code = loaded->second;
        // The stored assignment wins; the entry that loses the key no longer shows it.
        if (Shortcut* other = findByCode(code)) {
            other->code = 0;
            updateMenuText(*other);
        }
    } else if (!findByCode(defaultCode)) {
        code = defaultCode;
    }
    // Pushing can reallocate entries_, so a pointer returned by findByCode must not be kept across
    // this call.
    entries_.push_back({name, code, defaultCode, std::move(action), menu, commandId});
    updateMenuText(entries_.back());
}

Shortcut* ShortcutService::findByCode(int32_t code)
{
    if (code == 0) {
        return nullptr;
    }
    for (Shortcut& entry : entries_) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

int32_t ShortcutService::withModifiers(int32_t key)
{
    // VK_MENU is the Alt key. Each modifier held adds its flag, so key 0x41 with Ctrl and Alt down
    // gives 0x5041.
    return key | (Window::isKeyDown(VK_CONTROL) ? Shortcut::ctrl : 0) |
           (Window::isKeyDown(VK_SHIFT) ? Shortcut::shift : 0) | (Window::isKeyDown(VK_MENU) ? Shortcut::alt : 0);
}

bool ShortcutService::executeKey(int32_t key)
{
    const int32_t code = withModifiers(key);
    Shortcut* entry = findByCode(code);
    if (!entry) {
        // Ctrl and Shift fall away; Alt does not.
        const int32_t plain = code & (Shortcut::keyMask | Shortcut::alt);
        if (plain == 0 || !(entry = findByCode(plain))) {
            return false;
        }
    }
    if (auto* mouse = System::Singleton<WindowMouseService>::find()) {
        // The drag is cancelled before the edit check, so a key that is then refused still ends
        // the drag.
        mouse->getPress().cancelDrag();
    }
    // A key pressed while an edit is in progress (a box shown from inside an edit scope) must not
    // start another edit inside that one's undo step.
    if (WindowDocument::get().isEditInProgress()) {
        // Returning false here lets the caller treat the key as not handled.
        return false;
    }
    // Copies: the command may rebuild the menus and with them the table.
    const HMENU menu = entry->menu;
    const int32_t commandId = entry->commandId;
    const std::function<void()> action = entry->action;
    // A menu entry runs by its command id through the window service. When that service is absent,
    // nothing runs, yet the key still counts as handled.
    if (menu) {
        if (auto* service = System::Singleton<WindowService>::find()) {
            service->runCommand(commandId);
        }
    } else if (action) {
        action();
    }
    return true;
}

int32_t ShortcutService::getDefaultCode(int32_t key)
{
    // Unlike executeKey, this does not fall back to the key without Ctrl and Shift.
    const Shortcut* entry = findByCode(withModifiers(key));
    return entry ? entry->defaultCode : 0;
}

void ShortcutService::discardCharMessages()
{
    MSG message;
    // Every WM_CHAR waiting in the thread's queue is removed, for all windows and not only the
    // focused control.
    while (::PeekMessageW(&message, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
}

void ShortcutService::removeEntries(const std::function<bool(const Shortcut&)>& predicate)
{
    // Pointers and references into entries_ taken before this call may be invalid after it.
    std::erase_if(entries_, predicate);
}

} // namespace Window
