#pragma once

#include "sync/Event.h"
#include "sync/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Worker {

// Owns one named background thread that runs keyed tasks one at a time, first in first out.
// Any thread may queue, cancel, wait for and stop; a task's exception is logged and sent to the
// UI thread as an EventCommandType::Rethrow.
class WorkerThread {
public:
    using Task = std::function<void()>;

    // The name is not copied. A priority of 0 leaves the thread's priority as it is, any other
    // value is a Windows thread priority applied as the thread starts.
    explicit WorkerThread(const char* name, int priority = 0);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Bounds the queue (the running task does not count) so that producers wait while it is
    // full. Set once, before the first task; 0 or a later call changes nothing.
    void setMax(int32_t max) { bound_.setMax(max); }

    // Waits while a bounded queue is full. A stopped worker drops the task unrun, also when the
    // stop comes while the producer waits.
    void addTask(int32_t key, Task task);
    // Removes the queued tasks with this key; a running task is not affected.
    void cancelTasks(int32_t key);
    // Returns when every task queued before the call has run, or at once when the worker is
    // stopped (or is stopped meanwhile). Never from the worker's own thread.
    void waitIdle();
    // Lets the running task finish and destroys the queued ones unrun. A second call does
    // nothing. Never from the worker's own thread.
    void stop();

    // Tasks waiting in the queue; the running one does not count.
    size_t getQueuedCount();
    // False once the worker was stopped or ended after a failure.
    bool isRunning() const { return running_; }
    // Whether the caller runs on this worker's thread, where waiting for its tasks never ends.
    bool isWorkerThread() const { return std::this_thread::get_id() == threadId_; }

private:
    // Reserved for the marker task of waitIdle.
    static constexpr int32_t markerKey = -1;

    struct Entry {
        int32_t key;
        Task task;
    };

    void threadMain();
    bool processTask();
    bool takeTask(Task& task);
    void endAfterFailure(const char* text);
    void reportException(const char* place, const char* text);
    void throwIfWorkerThread() const;

    std::mutex mutex_;
    Sync::Event wake_;
    // Set once and for good when the worker stops, to release waiting producers and waiters.
    Sync::Event stopped_;
    std::deque<Entry> queue_;
    Sync::Semaphore bound_;
    std::atomic<bool> running_{true};
    const char* name_;
    int priority_;
    std::mutex stopMutex_;
    std::thread thread_;
    std::thread::id threadId_;
};

} // namespace Worker
