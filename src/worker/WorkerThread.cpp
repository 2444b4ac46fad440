#include "worker/WorkerThread.h"

#include "event/EventCommand.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <objbase.h>

#include <cassert>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// In kernel32 since Windows 10 1607, but not in this toolchain's headers.
extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace Worker {

WorkerThread::WorkerThread(const char* name, int priority) : name_(name), priority_(priority)
{
    // Started last: the thread body uses every other member.
    thread_ = std::thread([this] { threadMain(); });
    threadId_ = thread_.get_id();
}

WorkerThread::~WorkerThread()
{
    try {
        stop();
    } catch (const std::exception& error) {
        // Only a task destroying its own worker gets here; the thread would return into freed
        // memory, so end the process with a log line rather than silently.
        System::Log::error("Worker::WorkerThread::~WorkerThread", "[%s] %s", name_, error.what());
        std::terminate();
    }
}

void WorkerThread::addTask(int32_t key, Task task)
{
    if (!running_ || !bound_.acquire(stopped_)) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (!running_) {
        return;
    }
    queue_.push_back(Entry{key, std::move(task)});
    wake_.set();
}

void WorkerThread::cancelTasks(int32_t key)
{
    assert(key != markerKey);
    std::vector<Entry> removed;
    {
        const std::lock_guard lock(mutex_);
        std::deque<Entry> kept;
        for (Entry& entry : queue_) {
            if (entry.key == key) {
                removed.push_back(std::move(entry));
            } else {
                kept.push_back(std::move(entry));
            }
        }
        queue_.swap(kept);
    }
    bound_.release(static_cast<int32_t>(removed.size()));
}

void WorkerThread::waitIdle()
{
    throwIfWorkerThread();
    // Shared with the marker: a stop may release this waiter while the marker still exists.
    const auto idle = std::make_shared<Sync::Event>();
    addTask(markerKey, [idle] { idle->set(); });
    idle->wait(stopped_);
}

void WorkerThread::stop()
{
    throwIfWorkerThread();
    const std::lock_guard stopLock(stopMutex_);
    if (!thread_.joinable()) {
        return;
    }
    {
        // The state change and the wake-up are one step under the mutex the worker checks
        // its state under, so the worker cannot reset the wake-up after it.
        const std::lock_guard lock(mutex_);
        running_ = false;
        wake_.set();
    }
    stopped_.set();
    thread_.join();
    std::deque<Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
}

size_t WorkerThread::getQueuedCount()
{
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

void WorkerThread::throwIfWorkerThread() const
{
    if (std::this_thread::get_id() == threadId_) {
        throw System::Exception::fromMessage("Worker::WorkerThread::throwIfWorkerThread",
                                             "resource deadlock would occur");
    }
}

void WorkerThread::threadMain()
{
    // Named for debuggers and per-thread CPU figures; the names are ASCII.
    const std::string name(name_);
    ::SetThreadDescription(::GetCurrentThread(), std::wstring(name.begin(), name.end()).c_str());
    if (priority_ != 0 && !::SetThreadPriority(::GetCurrentThread(), priority_)) {
        // Logged by its construction; a worker at the wrong priority still works.
        (void)System::Exception::fromLastError("::SetThreadPriority", "Worker::WorkerThread::threadMain");
    }
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    if (com != S_OK) {
        System::Log::error("Worker::WorkerThread::threadMain", "[%s] CoInitializeEx() failed.", name_);
    }
    try {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (!running_) {
                    break;
                }
                if (queue_.empty()) {
                    // Reset under the mutex that addTask and stop set it under, after the state
                    // was read under it: no wake-up is lost.
                    wake_.reset();
                    lock.unlock();
                    wake_.wait();
                    continue;
                }
            }
            while (processTask()) {
            }
        }
    } catch (const std::exception& error) {
        endAfterFailure(error.what());
    } catch (...) {
        endAfterFailure("unknown exception.");
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
}

void WorkerThread::endAfterFailure(const char* text)
{
    // Only the wait itself or a task's destructor gets here. The worker ends as if stopped, so
    // that nobody waits for it for ever, and the UI thread learns of it.
    reportException("Worker::WorkerThread::threadMain", text);
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    stopped_.set();
}

bool WorkerThread::takeTask(Task& task)
{
    {
        const std::lock_guard lock(mutex_);
        if (!running_ || queue_.empty()) {
            return false;
        }
        task = std::move(queue_.front().task);
        queue_.pop_front();
    }
    bound_.release(1);
    return true;
}

bool WorkerThread::processTask()
{
    Task task;
    if (!takeTask(task)) {
        return false;
    }
    try {
        task();
    } catch (const std::exception& error) {
        reportException("Worker::WorkerThread::processTask", error.what());
    } catch (...) {
        reportException("Worker::WorkerThread::processTask", "unknown exception.");
    }
    return true;
}

void WorkerThread::reportException(const char* place, const char* text)
{
    System::Log::error(place, "[%s] exception.\n%s", name_, text);
    Event::postException(Event::EventCommandType::Rethrow, text);
}

} // namespace Worker
