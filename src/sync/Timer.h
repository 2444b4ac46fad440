#pragma once

#include "system/UniqueHandle.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Sync {

class WaitHandleRegistry;

// Owns one periodic auto-reset waitable timer whose expiries the UI thread's message loop serves:
// while the timer runs, its handle is registered with the loop together with the callback.
// Used on the UI thread only.
class Timer {
public:
    Timer(WaitHandleRegistry& loop, std::function<void()> callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The first expiry comes one interval after the call, then one every interval. Expiries
    // that fall while the UI thread is busy merge into one callback.
    void setInterval(uint32_t milliseconds);
    // While it runs: the next expiry comes after the delay instead (at once when it is not
    // positive), the interval going on from there.
    void expireIn(std::chrono::microseconds delay);
    void clear();

    HANDLE handle() const { return handle_.get(); }

private:
    WaitHandleRegistry& loop_;
    std::function<void()> callback_;
    System::KernelHandle handle_;
    uint32_t interval_ = 0;
    bool registered_ = false;
};

} // namespace Sync
