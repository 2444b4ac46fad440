#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// Real keyboard and mouse input for the steps of a Support::DialogDriver: the events are queued
// to the dialog's thread and handled by the dialog's own modal loop (IsDialogMessage, the
// edits' character filters) once the step returns, before the driver's next tick. Suites that
// use them are named RealInput* and run alone.
namespace DialogTest {

inline void sendInput(INPUT input)
{
    ::SendInput(1, &input, sizeof(INPUT));
}

inline void sendKey(WORD code, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    sendInput(input);
}

inline void pressKey(WORD code, std::initializer_list<WORD> modifiers = {})
{
    for (WORD modifier : modifiers) {
        sendKey(modifier, false);
    }
    sendKey(code, false);
    sendKey(code, true);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        sendKey(*it, true);
    }
}

// Letters and digits as their keys (capitals with Shift); anything else as a Unicode character.
inline void typeText(const std::wstring& text)
{
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            pressKey(static_cast<WORD>(c));
        } else if (c >= L'a' && c <= L'z') {
            pressKey(static_cast<WORD>(c - L'a' + 'A'));
        } else if (c >= L'A' && c <= L'Z') {
            pressKey(static_cast<WORD>(c), {VK_SHIFT});
        } else {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE;
            sendInput(input);
            input.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
            sendInput(input);
        }
    }
}

// A click at a screen point, queued like the keys (the left button unless others are given).
inline void clickAt(POINT point, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65536 + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((point.y * 65536 + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    sendInput(input);
    input.mi.dwFlags = down;
    sendInput(input);
    input.mi.dwFlags = up;
    sendInput(input);
}

// A left click at the middle of the window.
inline void clickWindow(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    clickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// Clicks into the edit (so that the focus moves in order with the keys), selects its text with
// Home and Shift+End and types over it.
inline void replaceText(HWND edit, const std::wstring& text)
{
    clickWindow(edit);
    pressKey(VK_HOME);
    pressKey(VK_END, {VK_SHIFT});
    if (text.empty()) {
        pressKey(VK_DELETE);
    }
    typeText(text);
}

// Gives a drop-down list the focus with its list closed (one click opens it, the next closes it),
// then Home and `downs` presses of Down choose an entry.
inline void chooseInList(HWND list, int downs)
{
    clickWindow(list);
    clickWindow(list);
    pressKey(VK_HOME);
    for (int i = 0; i < downs; ++i) {
        pressKey(VK_DOWN);
    }
}

inline std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace DialogTest
