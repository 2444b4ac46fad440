#include "sync/Timer.h"

#include "sync/WaitHandleRegistry.h"
#include "system/Exception.h"
#include "system/Log.h"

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

void Timer::setInterval(uint32_t milliseconds)
{
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<int64_t>(milliseconds) * 10000;
    if (!::SetWaitableTimer(handle_.get(), &due, static_cast<LONG>(milliseconds), nullptr, nullptr, FALSE)) {
        throw System::Exception::fromLastError("SetWaitableTimer", "Sync::Timer::setInterval");
    }
    if (!registered_) {
        loop_.addWaitHandle(handle_.get(), callback_);
        registered_ = true;
    }
}

void Timer::clear()
{
    if (!::CancelWaitableTimer(handle_.get())) {
        throw System::Exception::fromLastError("CancelWaitableTimer", "Sync::Timer::clear");
    }
    if (registered_) {
        loop_.removeWaitHandle(handle_.get());
        registered_ = false;
    }
}

} // namespace Sync
