#pragma once

#include "system/UniqueHandle.h"

#include <cstdint>

namespace Sync {

class Event;

// Owns the semaphore that bounds a worker's queue; without a bound every acquire succeeds at once.
// The bound is set once, before the first acquire, and never changed.
class Semaphore {
public:
    // Does nothing when a bound exists already or max is 0.
    void setMax(int32_t max);
    int32_t getMax() const { return max_; }

    // Takes one count, waiting while none is free; false when abandon was set first (no count
    // is taken then).
    bool acquire(const Event& abandon);
    void release(int32_t count);

    HANDLE handle() const { return handle_.get(); }

private:
    System::KernelHandle handle_;
    int32_t max_ = 0;
};

} // namespace Sync
