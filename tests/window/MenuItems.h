/*
 * Small readers of Win32 menu state for the menu tests: grayed and checked flags by command id,
 * item text by position, and a depth-first search for a command by its text.
 */
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace WindowTest {

inline bool isGrayed(HMENU menu, int32_t id)
{
    return (::GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0;
}

inline bool isChecked(HMENU menu, int32_t id)
{
    return (::GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

inline std::wstring itemText(HMENU menu, int position)
{
    // Texts longer than 255 characters are cut, keeping the terminating zero.
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return text;
}

// The command of the item with the text, searched through the submenus; 0 when none has it.
inline int32_t findCommand(HMENU menu, const std::wstring& text)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            // Submenu entries are searched but never compared themselves. A match in an earlier
            // submenu wins over a later top-level item.
            if (const int32_t found = findCommand(sub, text)) {
                return found;
            }
            continue;
        }
        if (itemText(menu, i) == text) {
            return static_cast<int32_t>(::GetMenuItemID(menu, i));
        }
    }
    return 0;
}

} // namespace WindowTest
