#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace WindowTest {

// Real mouse and key input from a second thread, while the UI thread sits in the menu loop.
class InputDriver {
public:
    static void clickAt(POINT point)
    {
        const int width = ::GetSystemMetrics(SM_CXSCREEN);
        const int height = ::GetSystemMetrics(SM_CYSCREEN);
        INPUT inputs[3]{};
        for (INPUT& input : inputs) {
            input.type = INPUT_MOUSE;
            input.mi.dx = point.x * 65535 / (width - 1);
            input.mi.dy = point.y * 65535 / (height - 1);
        }
        inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        for (INPUT& input : inputs) {
            ::SendInput(1, &input, sizeof(INPUT));
            ::Sleep(60);
        }
    }

    static void clickCentre(const RECT& rect) { clickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}); }

    // The key pressed and released, with the modifier held around it when one is given.
    static void pressKey(WORD key, WORD modifier = 0)
    {
        std::vector<INPUT> inputs;
        const auto add = [&](WORD code, DWORD flags) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = code;
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        };
        if (modifier) {
            add(modifier, 0);
        }
        add(key, 0);
        add(key, KEYEVENTF_KEYUP);
        if (modifier) {
            add(modifier, KEYEVENTF_KEYUP);
        }
        for (INPUT& input : inputs) {
            ::SendInput(1, &input, sizeof(INPUT));
            ::Sleep(40);
        }
    }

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

} // namespace WindowTest
