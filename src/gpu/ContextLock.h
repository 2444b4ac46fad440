#pragma once

#include "gpu/Context.h"

#include <functional>
#include <mutex>

namespace Gpu {

// The context's lock, held by a render task for its GPU work. The rule: no thread waits for
// another thread (a worker, an event, the edit lock) while it holds the lock, since that thread
// may need the GPU to finish (the VRAM cache converts on it). A wait inside a locked task runs
// through releasedDuring. One lock per thread; a task nested in another's lock reuses it.
class ContextLock {
public:
    explicit ContextLock(Context& context);
    ~ContextLock();
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

    // Runs wait with the calling thread's lock released and takes it back afterwards, exceptions
    // included; without a lock on this thread it only runs wait.
    static void releasedDuring(const std::function<void()>& wait);
    // Whether the calling thread holds the lock.
    static bool isHeld();

private:
    std::unique_lock<OwnedMutex> lock_;
    ContextLock* outer_;
};

} // namespace Gpu
