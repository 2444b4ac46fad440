#pragma once

#include <windows.h>

#include <atomic>

namespace Edit {

// The project's lock: edit scopes hold it exclusively, render walks shared. It counts the edit
// scopes waiting for it, so that a long walk can give way between objects instead of keeping the
// UI thread waiting for a whole frame. Any thread.
class EditLock {
public:
    EditLock() = default;
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    void lockExclusive();
    void unlockExclusive() { ::ReleaseSRWLockExclusive(&lock_); }
    void lockShared() { ::AcquireSRWLockShared(&lock_); }
    void unlockShared() { ::ReleaseSRWLockShared(&lock_); }

    // Whether an edit scope waits for the lock.
    bool writerWaiting() const { return waiting_.load() != 0; }
    // Returns once every edit scope that waited has taken the lock; a shared lock taken after it
    // comes after their edits. Never while holding the lock.
    void waitForWaitingWriters() const;
    // Returns once an edit scope waits for the lock.
    void waitForWriter() const;

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::atomic<int> waiting_{0};
};

} // namespace Edit
