/*
 * Wraps a Win32 event. The constructor throws when the event cannot be made, and set and reset
 * pass straight through. Both waits block with no time-out: one on this event alone, one on an
 * abandon event as well.
 */
#include "sync/Event.h"

#include "system/Exception.h"

namespace Sync {

// TRUE makes the event manual-reset and FALSE leaves it unset, so once set it releases every
// waiter until reset.
Event::Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!handle_) {
        throw System::Exception::fromLastError("CreateEvent", "Sync::Event::Event");
    }
}

void Event::set()
{
    ::SetEvent(handle_.get());
}

void Event::reset()
{
    ::ResetEvent(handle_.get());
}

void Event::wait() const
{
    if (::WaitForSingleObject(handle_.get(), INFINITE) == WAIT_FAILED) {
        throw System::Exception::fromLastError("WaitForSingleObject", "Sync::Event::wait");
    }
}

bool Event::wait(const Event& abandon) const
{
    // The abandon event comes first so that it wins when both are set.
    const HANDLE handles[] = {abandon.handle(), handle_.get()};
    const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (result == WAIT_FAILED) {
        throw System::Exception::fromLastError("WaitForMultipleObjects", "Sync::Event::wait");
    }
    // WAIT_OBJECT_0 + 1 is this event, the second handle; WAIT_OBJECT_0 means abandon was set.
    return result == WAIT_OBJECT_0 + 1;
}

} // namespace Sync
