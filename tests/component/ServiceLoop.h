#pragma once

// The window service's own message loop, which also serves the wait handles (timers), run on the
// test's thread while a driver thread sends input and reads the program's state through UiCalls.
#include "../app/ProgramDriver.h"
#include "event/EventCommand.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace ComponentTest {

// The loop ends when drive returns; the main window stays.
inline void runServiceLoop(const std::function<void(const ProgramTest::UiCalls& ui)>& drive)
{
    const ProgramTest::UiCalls ui;
    std::thread driver([&] {
        drive(ui);
        Event::postException(Event::EventCommandType::Rethrow, "driven");
    });
    std::string ended;
    try {
        System::Singleton<Window::WindowService>::get().processMessage();
    } catch (const std::exception& error) {
        ended = error.what();
    }
    driver.join();
    EXPECT_EQ(ended, "driven");
}

} // namespace ComponentTest
