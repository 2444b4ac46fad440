#pragma once

#include <windows.h>

#include <functional>

namespace Sync {

// What the UI thread's message loop offers to waitable objects: it waits on each registered
// handle along with the message queue and calls the handle's callback on the UI thread when the
// handle is signalled.
class WaitHandleRegistry {
public:
    virtual void addWaitHandle(HANDLE handle, std::function<void()> callback) = 0;
    virtual void removeWaitHandle(HANDLE handle) = 0;

protected:
    ~WaitHandleRegistry() = default;
};

} // namespace Sync
