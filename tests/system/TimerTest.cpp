/*
 * Runs System::Timer against real thread messages. pumpUntil dispatches messages so the callback
 * fires, and the tests also call the static timerProc directly with an id to see which callback,
 * if any, a tick reaches. The last test checks that CheckedValue applies a newly set check to its
 * current value at once.
 */
#include "system/Timer.h"

#include "system/CheckedValue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Dispatches this thread's messages until the condition holds; the limit only keeps a broken
// timer from hanging the run, it asserts nothing about timing.
template <typename Condition> bool pumpUntil(Condition condition)
{
    // Ten seconds of GetTickCount64 time; after that the pump gives up and returns false for the
    // assertion to report.
    const ULONGLONG limit = ::GetTickCount64() + 10000;
    while (!condition()) {
        if (::GetTickCount64() > limit) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        // Dispatching delivers each WM_TIMER to the timer procedure, which runs the callback on
        // this thread.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

} // namespace

TEST(Timer, TicksUntilTheCallbackClearsItsOwnTimer)
{
    System::Timer timer;
    int ticks = 0;
    timer.set(12, [&] {
        if (++ticks == 3) {
            timer.clear();
        }
    });
    ASSERT_TRUE(timer.isRunning());
    ASSERT_TRUE(pumpUntil([&] { return !timer.isRunning(); }));
    // Exactly three ticks: clearing the timer inside its own callback stops any further ones.
    EXPECT_EQ(ticks, 3);

    // A late tick of the cleared id finds no entry.
    System::Timer::timerProc(nullptr, WM_TIMER, 0, 0);
    EXPECT_EQ(ticks, 3);
}

TEST(Timer, SettingARunningTimerKeepsItsIdAndReplacesTheCallback)
{
    System::Timer timer;
    int first = 0;
    int second = 0;
    timer.set(10000, [&] { ++first; });
    const UINT_PTR id = timer.getId();
    timer.set(12, [&] { ++second; });
    EXPECT_EQ(timer.getId(), id);

    // A direct call with the kept id reaches the replacing callback at once, without waiting the
    // 12 ms.
    System::Timer::timerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(pumpUntil([&] { return second >= 3; }));
    EXPECT_EQ(first, 0);

    timer.clear();
    EXPECT_FALSE(timer.isRunning());
    timer.clear(); // stopped: nothing to do
    System::Timer::timerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_EQ(first, 0);
}

TEST(Timer, DestroyingARunningTimerRemovesItsCallback)
{
    int ticks = 0;
    UINT_PTR id = 0;
    {
        System::Timer timer;
        timer.set(10000, [&] { ++ticks; });
        id = timer.getId();
    }
    // Once the destructor has run, the id maps to nothing, so the callback is not called.
    System::Timer::timerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_EQ(ticks, 0);
}

TEST(CheckedValue, SettingTheCheckCorrectsTheCurrentValue)
{
    System::CheckedValue zoom;
    zoom.value = 70000;
    // The check runs as soon as it is set: 70000 is clamped to the upper bound 50000 without
    // another assignment.
    zoom.setCheck([](int& value) { value = std::clamp(value, 100, 50000); });
    EXPECT_EQ(zoom.value, 50000);
}
