#pragma once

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

    // Waits until a popup is visible; the one opened last, or null after about five seconds.
    static HWND waitForAnyPopup()
    {
        for (int i = 0; i < 170; ++i) {
            const std::vector<HWND> popups = openPopups();
            if (!popups.empty()) {
                return popups.front();
            }
            ::Sleep(30);
        }
        return nullptr;
    }

    // Waits until the popup showing the menu is visible; its window or null.
    static HWND waitForMenu(HMENU menu)
    {
        for (int i = 0; i < 100; ++i) {
            for (HWND popup : openPopups()) {
                if (shownMenu(popup) == menu) {
                    return popup;
                }
            }
            ::Sleep(30);
        }
        return nullptr;
    }
};

inline POINT centreOf(const RECT& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

} // namespace WindowTest
