/*
 * Drives a Win32 auto-reset waitable timer through the UI loop's WaitHandleRegistry. setInterval
 * starts the timer and registers it once, and expireIn moves the next expiry of a registered
 * timer. clear and the destructor cancel it and unregister it, and registered_ records whether the
 * loop holds the handle.
 */
#include "sync/Timer.h"

#include "sync/WaitHandleRegistry.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>

namespace Sync {

Timer::Timer(WaitHandleRegistry& loop, std::function<void()> callback)
    : loop_(loop), callback_(std::move(callback)), handle_(::CreateWaitableTimerW(nullptr, FALSE, nullptr))
{
    if (!handle_) {
        throw System::Exception::fromLastError("CreateWaitableTimer", "Sync::Timer::Timer");
    }
}

Timer::~Timer()
{
    if (!registered_) {
        return;
    }
    // Timers end at shutdown, where a throw would terminate the process.
    if (!::CancelWaitableTimer(handle_.get())) {
        System::Log::error("Sync::Timer::~Timer", "CancelWaitableTimer() failed (%lu).", ::GetLastError());
    }
    try {
        loop_.removeWaitHandle(handle_.get());
    } catch (const std::exception& error) {
        System::Log::error("Sync::Timer::~Timer", "removeWaitHandle() failed.\n%s", error.what());
    }
}

namespace {

void setWaitableTimer(HANDLE timer, int64_t dueTicks, uint32_t period, const char* place)
{
    LARGE_INTEGER due;
    // Negative: relative, in 100 ns units.
    due.QuadPart = -std::max<int64_t>(dueTicks, 1);
    if (!::SetWaitableTimer(timer, &due, static_cast<LONG>(period), nullptr, nullptr, FALSE)) {
        throw System::Exception::fromLastError("SetWaitableTimer", place);
    }
}

} // namespace

void Timer::setInterval(uint32_t milliseconds)
{
    // Milliseconds times 10000 gives 100 ns ticks for the first expiry, while the period argument
    // stays in milliseconds.
    setWaitableTimer(handle_.get(), static_cast<int64_t>(milliseconds) * 10000, milliseconds,
                     "Sync::Timer::setInterval");
    interval_ = milliseconds;
    if (!registered_) {
        loop_.addWaitHandle(handle_.get(), callback_);
        registered_ = true;
    }
}

void Timer::expireIn(std::chrono::microseconds delay)
{
    if (!registered_) {
        return;
    }
    // Microseconds times 10 gives ticks (250 µs is 2500). The stored interval is passed again so
    // the period continues.
    setWaitableTimer(handle_.get(), delay.count() * 10, interval_, "Sync::Timer::expireIn");
}

void Timer::clear()
{
    // Unlike the destructor, a failed cancel throws here, before the handle is unregistered.
    if (!::CancelWaitableTimer(handle_.get())) {
        throw System::Exception::fromLastError("CancelWaitableTimer", "Sync::Timer::clear");
    }
    if (registered_) {
        loop_.removeWaitHandle(handle_.get());
        registered_ = false;
    }
}

} // namespace Sync
