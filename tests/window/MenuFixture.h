#pragma once

#include "RealInput.h"
#include "WindowFixture.h"
#include "window/ShortcutService.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace WindowTest {

// The main window with the shortcut table, built after keyboard.ini was written (empty text for
// no file), and helpers for real key input.
class MenuFixture : public WindowFixture {
protected:
    ~MenuFixture() override { shortcuts_.reset(); }

    void startShortcuts(const std::string& keyboardIni = {})
    {
        if (!keyboardIni.empty()) {
            std::ofstream(install_.data() / L"keyboard.ini", std::ios::binary) << keyboardIni;
        }
        shortcuts_ = std::make_unique<System::SingletonHolder<Window::ShortcutService>>();
    }

    Window::ShortcutService& shortcuts() { return System::Singleton<Window::ShortcutService>::get(); }

    void pumpFor(DWORD milliseconds)
    {
        const ULONGLONG end = ::GetTickCount64() + milliseconds;
        while (::GetTickCount64() < end) {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::Sleep(5);
        }
    }

    // Real key presses (posted key messages leave the key state unchanged), the window in front.
    void pressKeys(std::initializer_list<WORD> modifiers, WORD key)
    {
        ::SetForegroundWindow(mainWindow());
        ::SetFocus(mainWindow());
        pumpFor(50);
        WindowTest::RealInput::pressKeys(modifiers, key);
        pumpFor(50);
    }

    // Runs the driver on a second thread (real input, InputDriver) with the window in front, and
    // pumps the UI thread meanwhile; a menu loop takes over the pumping while a menu is open.
    void runDriver(const std::function<void()>& drive, HWND foreground = nullptr)
    {
        ::SetForegroundWindow(foreground ? foreground : mainWindow());
        pumpFor(100);
        std::atomic<bool> done = false;
        std::thread driver([&] {
            drive();
            done = true;
            ::PostMessageW(mainWindow(), WM_NULL, 0, 0);
        });
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (!done && ::GetTickCount64() < end) {
            pumpFor(20);
        }
        driver.join();
        pumpFor(50);
    }

    std::unique_ptr<System::SingletonHolder<Window::ShortcutService>> shortcuts_;
};

// Tests that send real input: their suite names begin with RealInput, so they run alone.
using RealInputMenuTest = MenuFixture;

} // namespace WindowTest
