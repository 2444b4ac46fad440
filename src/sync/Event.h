#pragma once

#include "system/UniqueHandle.h"

namespace Sync {

// Owns one manual-reset Windows event, created non-signalled. Any thread may set, reset or wait.
class Event {
public:
    Event();

    void set();
    void reset();
    // Waits with no time-out.
    void wait() const;
    // Waits until this event or abandon is set; false when abandon came first, so that a waiter
    // is released when the thing it waits for will never happen.
    bool wait(const Event& abandon) const;

    HANDLE handle() const { return handle_.get(); }

private:
    System::KernelHandle handle_;
};

} // namespace Sync
