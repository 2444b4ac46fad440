/*
 * Tracks, per thread, the innermost ContextLock and the mutex hold of the outermost one, so nested
 * locks share one hold and the static calls reach it without a reference; only the outermost locks
 * the mutex, and its lock_ member releases it when destroyed.
 */
#include "gpu/ContextLock.h"

namespace Gpu {

namespace {

thread_local ContextLock* heldLock = nullptr;
thread_local std::unique_lock<OwnedMutex>* heldMutex = nullptr;

} // namespace

ContextLock::ContextLock(Context& context) : outer_(heldLock)
{
    // A nested lock on the same thread would deadlock on the plain mutex.
    if (outer_ == nullptr) {
        lock_ = context.lock();
        heldMutex = &lock_;
    }
    heldLock = this;
}

ContextLock::~ContextLock()
{
    heldLock = outer_;
    if (outer_ == nullptr) {
        heldMutex = nullptr;
    }
}

void ContextLock::releasedDuring(const std::function<void()>& wait)
{
    std::unique_lock<OwnedMutex>* held = heldMutex;
    // With no lock on this thread, or one already released by an enclosing releasedDuring, this
    // only runs wait.
    if (held == nullptr || !held->owns_lock()) {
        wait();
        return;
    }
    held->unlock();
    struct Relock {
        std::unique_lock<OwnedMutex>* lock;
        ~Relock() { lock->lock(); }
    } relock{held};
    wait();
}

bool ContextLock::isHeld()
{
    return heldMutex != nullptr && heldMutex->owns_lock();
}

} // namespace Gpu
