#pragma once

#include "RealInput.h"

#include <windows.h>

#include <string>
#include <vector>

namespace WindowTest {

// The popup menus on the screen, as another thread sees them while the UI thread runs a menu loop.
class MenuPopups {
public:
    // The visible popup menu windows, the one opened last first.
    static std::vector<HWND> openPopups()
    {
        std::vector<HWND> popups;
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (std::wstring(name) == L"#32768" && ::IsWindowVisible(window)) {
                    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&popups));
        return popups;
    }

    // The menu a popup window shows (asked of the UI thread, which serves it from its menu loop).
    static HMENU shownMenu(HWND popup)
    {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(popup, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
        return reinterpret_cast<HMENU>(result);
    }

    // Waits until a popup is visible; the one opened last, or null after twenty seconds (a loaded
    // machine may take seconds to show one).
    static HWND waitForAnyPopup()
    {
        const ULONGLONG deadline = ::GetTickCount64() + popupWaitMs;
        do {
            const std::vector<HWND> popups = openPopups();
            if (!popups.empty()) {
                return popups.front();
            }
            ::Sleep(30);
        } while (::GetTickCount64() < deadline);
        return nullptr;
    }

    // Waits until the popup showing the menu is visible; its window or null after twenty seconds.
    static HWND waitForMenu(HMENU menu)
    {
        const ULONGLONG deadline = ::GetTickCount64() + popupWaitMs;
        do {
            for (HWND popup : openPopups()) {
                if (shownMenu(popup) == menu) {
                    return popup;
                }
            }
            ::Sleep(30);
        } while (::GetTickCount64() < deadline);
        return nullptr;
    }

private:
    static constexpr ULONGLONG popupWaitMs = 20000;
};

inline POINT centreOf(const RECT& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Moves the pointer onto an item of a shown menu until the menu loop has seen it there (the item
// is highlighted). Under Wine a single move is not enough: the popup opens under the X server's
// pointer, which stays where the menu was opened while the menu holds it, and the move Wine makes
// to it when the popup appears may come after ours. False when the item has no place on the
// screen or never lights up within about twenty seconds.
inline bool hoverShownItem(HMENU menu, int position)
{
    RECT item{};
    if (position < 0 || !::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item)) {
        return false;
    }
    const auto lit = [&] {
        return (::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_HILITE) != 0;
    };
    for (int nudge = 0; nudge < 40; ++nudge) {
        // Each try reads the item's place again (the popup may still be moving) and moves the
        // pointer a little, so that the menu loop gets a move to look at.
        ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item);
        const POINT centre = centreOf(item);
        RealInput::moveTo({centre.x + nudge % 2, centre.y});
        for (int wait = 0; wait < 25; ++wait) {
            if (lit()) {
                return true;
            }
            ::Sleep(20);
        }
    }
    return false;
}

// Clicks an item of a shown menu once the menu loop has seen the pointer on it: a click that
// comes while the popup or a submenu is still opening is otherwise lost. False when the item
// never lit up.
inline bool clickShownItem(HMENU menu, int position)
{
    if (!hoverShownItem(menu, position)) {
        return false;
    }
    RECT item{};
    ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item);
    RealInput::clickAt(centreOf(item));
    return true;
}

} // namespace WindowTest
