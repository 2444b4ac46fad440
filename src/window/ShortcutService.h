#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Window {

// One command that a key can run: a menu item of the menu bar or an action of its own.
struct Shortcut {
    static constexpr int32_t ctrl = 0x4000;
    static constexpr int32_t shift = 0x2000;
    static constexpr int32_t alt = 0x1000;
    static constexpr int32_t keyMask = 0xFFF;

    // "Ctrl+Shift+A"; the empty text (and a warning) for a key without a name.
    static std::wstring getCodeName(int32_t code);
    // The name of a virtual key alone (no modifiers), or none.
    static const std::wstring* findKeyName(int32_t key);

    std::wstring name;
    int32_t code = 0;
    int32_t defaultCode = 0;
    std::function<void()> action;
    HMENU menu = nullptr;
    int32_t commandId = 0;
};

// The process-wide table of key assignments: every command reachable by a key, its default key
// and the key assigned now; assignments that differ from the defaults live in
// "%AppData%\keyboard.ini". UI thread only.
class ShortcutService {
public:
    ShortcutService();
    ShortcutService(const ShortcutService&) = delete;
    ShortcutService& operator=(const ShortcutService&) = delete;

    // A missing or broken file ends the loading silently; what was read stays.
    void loadFile();
    // Failures are ignored: the assignments stay in memory.
    void saveFile();

    void registerCommand(const std::wstring& name, int32_t defaultCode, std::function<void()> action, HMENU menu,
                         int32_t commandId);
    // The first entry with the code; code 0 finds nothing.
    Shortcut* findByCode(int32_t code);
    // Runs the command of the key with the modifiers held now; false when none runs.
    bool executeKey(int32_t key);
    // The default code of the command assigned to the key with the modifiers held now, or 0.
    int32_t getDefaultCode(int32_t key);
    // A control that ran a command for a key drops the key's character.
    static void discardCharMessages();
    void removeEntries(const std::function<bool(const Shortcut&)>& predicate);

    // The dialog that edits assignments changes codes here, then saves and updates the menus.
    std::vector<Shortcut>& getEntries() { return entries_; }
    // Shows the entry's key in its menu item.
    static void updateMenuText(const Shortcut& entry);

private:
    static int32_t withModifiers(int32_t key);

    std::vector<Shortcut> entries_;
    std::unordered_map<std::wstring, int32_t> loadedCodes_;
    // Names in file order, so that a save keeps the order of assignments not registered now.
    std::vector<std::wstring> loadedOrder_;
};

} // namespace Window
