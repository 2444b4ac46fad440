#include "edit/EditLock.h"

namespace Edit {

void EditLock::lockExclusive()
{
    waiting_.fetch_add(1);
    waiting_.notify_all();
    ::AcquireSRWLockExclusive(&lock_);
    waiting_.fetch_sub(1);
    waiting_.notify_all();
}

void EditLock::waitForWaitingWriters() const
{
    for (int count = waiting_.load(); count != 0; count = waiting_.load()) {
        waiting_.wait(count);
    }
}

void EditLock::waitForWriter() const
{
    while (waiting_.load() == 0) {
        waiting_.wait(0);
    }
}

} // namespace Edit
