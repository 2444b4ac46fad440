#pragma once

#include "media/ImageService.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace WindowTest {

// Real input through SendInput: the key state and the pointer change as they would for a user,
// which posted messages do not do.
class RealInput {
public:
    static void pump(DWORD milliseconds)
    {
        const ULONGLONG end = ::GetTickCount64() + milliseconds;
        do {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::Sleep(5);
        } while (::GetTickCount64() < end);
    }

    // Moves the pointer to a screen point.
    static void moveTo(POINT point)
    {
        INPUT input = at(point);
        send(input);
    }

    // The press and the release carry the point themselves. Wine moves its pointer to where the
    // X server's pointer is when a window appears or a pointer grab ends, and the X pointer stays
    // put while a menu holds it; such a move, queued between ours and a plain press, took the
    // click to an old place (a menu bar click that opened nothing, a right click on the row of
    // the one before).
    static void clickAt(POINT point, DWORD downFlag = MOUSEEVENTF_LEFTDOWN, DWORD upFlag = MOUSEEVENTF_LEFTUP)
    {
        moveTo(point);
        buttonAt(point, downFlag);
        buttonAt(point, upFlag);
    }

    // The tests' double-click time is long (see TestMain), so that a loaded machine never splits a
    // double click. A press meant as a click of its own goes beside the last one instead: the
    // program's controls take a double click only at the very point, the system's within half its
    // double-click rectangle.
    static POINT beside(POINT point) { return {point.x, point.y + ::GetSystemMetrics(SM_CYDOUBLECLK) / 2 + 1}; }

    // While it lives, the program's controls (not the system's) see no double-click time: each
    // press is a click of its own and each wheel event free of the last one's object, as after a
    // pause but without the wait. Events sent meanwhile are handled before it ends.
    class SingleClicks {
    public:
        SingleClicks() : kept_(setting()) { setting() = 0; }
        ~SingleClicks() { setting() = kept_; }
        SingleClicks(const SingleClicks&) = delete;
        SingleClicks& operator=(const SingleClicks&) = delete;

    private:
        static int& setting() { return System::Singleton<Setting::SettingService>::get().system.doubleClickTimeMs; }
        int kept_;
    };

    // A click of its own at the point of the last one.
    static void singleClickAt(POINT point)
    {
        const SingleClicks single;
        clickAt(point);
    }

    // The wheel stays with the object that last got it for the double-click time; this one does not.
    static void wheelAfterPause(int delta)
    {
        const SingleClicks single;
        wheel(delta);
    }

    // A press or a release that carries the point itself.
    static void buttonAt(POINT point, DWORD flag)
    {
        INPUT input = at(point);
        input.mi.dwFlags |= flag;
        send(input);
    }

    static void button(DWORD flag)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flag;
        send(input);
    }

    // Presses at the point, moves by (dx, dy) in four steps and keeps the button down; the first
    // small move makes the window see the pointer arrive before the press.
    static void pressAndMove(POINT from, int dx, int dy)
    {
        moveTo(from);
        moveTo({from.x + 1, from.y});
        moveTo(from);
        button(MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 4; ++step) {
            moveTo({from.x + dx * step / 4, from.y + dy * step / 4});
        }
    }

    static void wheel(int delta)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.mouseData = static_cast<DWORD>(delta);
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        send(input);
    }

    static void key(WORD code, bool up)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        send(input);
    }

    // The modifiers go down, the key is pressed and released, the modifiers come up: in one call,
    // so that the events are queued together. Wine sets its key state to the X server's keymap
    // whenever a window appears under the pointer (a tooltip) or a pointer grab ends, and the X
    // server never saw an injected key: a modifier injected on its own came up silently once
    // nothing else was queued, and the key after it arrived without it. While key messages are
    // queued, the receiving thread's key state follows its messages alone.
    static void pressKeys(std::initializer_list<WORD> modifiers, WORD code)
    {
        std::vector<INPUT> inputs;
        const auto add = [&inputs](WORD key, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        for (WORD modifier : modifiers) {
            add(modifier, false);
        }
        add(code, false);
        add(code, true);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
            add(*it, true);
        }
        ASSERT_EQ(::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
        pump(30);
    }

    static void bringToFront(HWND window)
    {
        ::SetForegroundWindow(window);
        ::SetFocus(window);
        pump(50);
    }

private:
    static INPUT at(POINT point)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((point.x * 65536 + 32768) / ::GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = static_cast<LONG>((point.y * 65536 + 32768) / ::GetSystemMetrics(SM_CYSCREEN));
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        return input;
    }

    // One at a time, each followed by its messages, so that the state at each message is that
    // of its own event.
    static void send(INPUT& input)
    {
        ASSERT_EQ(::SendInput(1, &input, sizeof(INPUT)), 1u);
        pump(30);
    }
};

// A part of the screen as GDI reads it, 0x00RRGGBB per pixel; the picture a person would look at,
// saved as PNG in the test temp folder.
class ScreenPicture {
public:
    explicit ScreenPicture(RECT area)
        : width_(area.right - area.left), height_(area.bottom - area.top), pixels_(width_ * height_)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB};
        const HDC screen = ::GetDC(nullptr);
        const HDC memory = ::CreateCompatibleDC(screen);
        void* bits = nullptr;
        const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
        ::GdiFlush();
        std::copy_n(static_cast<const uint32_t*>(bits), pixels_.size(), pixels_.data());
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }

    uint32_t at(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFF; }

    // Kept after the test, in %TEMP%\sorvel-window-shots.
    std::filesystem::path save(const wchar_t* name) const
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::filesystem::path folder = std::filesystem::path(temp) / L"sorvel-window-shots";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / name;
        Media::ImageService images;
        images.saveToFile(path.wstring(), pixels_.data(), width_, height_, width_ * 4, GUID_WICPixelFormat32bppBGR,
                          GUID_ContainerFormatPng, nullptr, nullptr);
        return path;
    }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

} // namespace WindowTest
