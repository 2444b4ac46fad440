/*
 * The Win32 semaphore exists only after a setMax with a positive bound. Until then, acquire
 * returns true at once and release does nothing; afterwards, acquire waits on abandon and the
 * semaphore together.
 */
#include "sync/Semaphore.h"

#include "sync/Event.h"
#include "system/Exception.h"

namespace Sync {

void Semaphore::setMax(int32_t max)
{
    if (handle_ || max <= 0) {
        return;
    }
    // The initial count equals max, so all max counts are free at first.
    handle_.reset(::CreateSemaphoreW(nullptr, max, max, nullptr));
    if (!handle_) {
        throw System::Exception::fromLastError("CreateSemaphore", "Sync::Semaphore::setMax");
    }
    max_ = max;
}

bool Semaphore::acquire(const Event& abandon)
{
    if (!handle_) {
        return true;
    }
    const HANDLE handles[] = {abandon.handle(), handle_.get()};
    const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (result == WAIT_FAILED) {
        throw System::Exception::fromLastError("WaitForMultipleObjects", "Sync::Semaphore::acquire");
    }
    // WAIT_OBJECT_0 + 1 means a count of the semaphore was taken; WAIT_OBJECT_0 means abandon was
    // signalled.
    return result == WAIT_OBJECT_0 + 1;
}

void Semaphore::release(int32_t count)
{
    if (handle_ && count > 0) {
        ::ReleaseSemaphore(handle_.get(), count, nullptr);
    }
}

} // namespace Sync
