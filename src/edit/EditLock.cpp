#include "edit/EditLock.h"

#include <condition_variable>
#include <mutex>

namespace Edit {

namespace {

// One condition for every edit lock (there is one per edit service): the counts change under its
// mutex, so no waiter misses a change. std::atomic::wait is not used: under mingw-w64 it falls
// back to a shared pool that can miss a notification and sleep for ever.
std::mutex& countMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& countChanged()
{
    static std::condition_variable changed;
    return changed;
}

} // namespace

void EditLock::lockExclusive()
{
    {
        const std::lock_guard lock(countMutex());
        waiting_.fetch_add(1);
    }
    countChanged().notify_all();
    ::AcquireSRWLockExclusive(&lock_);
    {
        const std::lock_guard lock(countMutex());
        waiting_.fetch_sub(1);
    }
    countChanged().notify_all();
}

void EditLock::waitForWaitingWriters() const
{
    std::unique_lock lock(countMutex());
    countChanged().wait(lock, [this] { return waiting_.load() == 0; });
}

void EditLock::waitForWriter() const
{
    std::unique_lock lock(countMutex());
    countChanged().wait(lock, [this] { return waiting_.load() != 0; });
}

} // namespace Edit
