#pragma once

#include "sync/Event.h"
#include "worker/WorkerThread.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace System {

// A keyed table of shared buffers with a byte budget and least-recently-used eviction, the loads
// that are under way, and one worker thread ("PreLoadCache") that runs the loads in request order.
// Any thread may call every operation: the lock guards table work only; loaders run on the worker
// and waits happen after unlocking. A key is never both cached and pending, and every pending
// load is completed exactly once, also when its loader throws, its task is dropped unrun (stop,
// cancel) or its producer forgets it, so that no waiter is left blocked.
template <typename Key, typename Buffer, typename Hash = std::hash<Key>> class PreLoadCache {
public:
    using BufferPtr = std::shared_ptr<Buffer>;
    // Produces the buffer and stores it; storing nothing counts as a failed load.
    using Loader = std::function<void()>;

    struct LoadTask {
        Sync::Event event;
        BufferPtr result;
    };

    // A reserved key (or a key that a producer makes outside the loads): whoever holds it
    // produces the buffer and calls complete. Dropping it uncompleted completes it empty.
    class Reservation {
    public:
        Reservation(PreLoadCache& cache, Key key, std::shared_ptr<LoadTask> task)
            : cache_(cache), key_(std::move(key)), task_(std::move(task))
        {
        }
        ~Reservation()
        {
            if (!completed_) {
                cache_.completeEmpty(key_, task_);
            }
        }
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        const Key& key() const { return key_; }
        // An empty buffer completes the reservation empty.
        void complete(BufferPtr buffer, int64_t size)
        {
            completed_ = true;
            cache_.store(key_, std::move(buffer), size);
            cache_.completeEmpty(key_, task_);
        }

    private:
        PreLoadCache& cache_;
        Key key_;
        // Null for a producer that found no pending entry to complete.
        std::shared_ptr<LoadTask> task_;
        bool completed_ = false;
    };

    // The worker's queue bound; a full queue makes request and get wait.
    PreLoadCache(int32_t loadBound, int64_t limit) : worker_("PreLoadCache"), limit_(limit)
    {
        worker_.setMax(loadBound);
    }
    ~PreLoadCache() { stop(); }
    PreLoadCache(const PreLoadCache&) = delete;
    PreLoadCache& operator=(const PreLoadCache&) = delete;

    // Starts the load in the background unless the key is cached or pending.
    void request(const Key& key, Loader loader)
    {
        std::shared_ptr<LoadTask> task;
        {
            const std::lock_guard lock(mutex_);
            if (index_.contains(key) || pending_.contains(key)) {
                return;
            }
            task = std::make_shared<LoadTask>();
            pending_.emplace(key, task);
        }
        post(key, std::move(task), std::move(loader));
    }

    // The buffer of the key, loading it on the worker when it is neither cached nor pending and
    // waiting for it. Empty when the load produced nothing or the cache was stopped. Without a
    // loader it only waits for a load that is already pending, and registers nothing.
    BufferPtr get(const Key& key, Loader loader = {})
    {
        std::shared_ptr<LoadTask> task;
        bool load = false;
        {
            const std::lock_guard lock(mutex_);
            if (BufferPtr cached = touch(key)) {
                return cached;
            }
            if (auto found = pending_.find(key); found != pending_.end()) {
                task = found->second;
            } else if (!loader) {
                return {};
            } else {
                task = std::make_shared<LoadTask>();
                pending_.emplace(key, task);
                load = true;
            }
        }
        if (load) {
            post(key, task, std::move(loader));
        }
        task->event.wait();
        return task->result;
    }

    // The buffer when it is cached or when a pending load delivers it; otherwise the caller gets
    // the reservation and must produce the buffer. A load that was waited for and produced nothing
    // gives an unreserved producer handle, so the caller may try once more itself.
    BufferPtr reserve(const Key& key, std::unique_ptr<Reservation>& reservation)
    {
        std::shared_ptr<LoadTask> task;
        {
            const std::lock_guard lock(mutex_);
            if (BufferPtr cached = touch(key)) {
                return cached;
            }
            if (auto found = pending_.find(key); found != pending_.end()) {
                task = found->second;
            } else {
                task = std::make_shared<LoadTask>();
                pending_.emplace(key, task);
                reservation = std::make_unique<Reservation>(*this, key, std::move(task));
                return {};
            }
        }
        task->event.wait();
        if (!task->result && !isStopped()) {
            reservation = std::make_unique<Reservation>(*this, key, nullptr);
        }
        return task->result;
    }

    // The cached buffer; never waits and starts nothing.
    BufferPtr find(const Key& key)
    {
        const std::lock_guard lock(mutex_);
        return touch(key);
    }

    bool isCachedOrPending(const Key& key)
    {
        const std::lock_guard lock(mutex_);
        return index_.contains(key) || pending_.contains(key);
    }

    // Caches the buffer (none caches nothing) and completes the pending load of the key with it.
    // A buffer larger than the whole budget is evicted at once; its waiters still receive it.
    void store(const Key& key, BufferPtr buffer, int64_t size)
    {
        const std::lock_guard lock(mutex_);
        if (buffer) {
            if (auto found = index_.find(key); found != index_.end()) {
                total_ -= found->second->size;
                entries_.erase(found->second);
                index_.erase(found);
            }
            entries_.push_front(Entry{size, buffer, key});
            index_.emplace(key, entries_.begin());
            total_ += size;
            evict();
        }
        if (auto found = pending_.find(key); found != pending_.end()) {
            found->second->result = std::move(buffer);
            found->second->event.set();
            pending_.erase(found);
        }
    }

    // Drops the cached entries whose key matches; pending loads are untouched.
    void eraseIf(const std::function<bool(const Key&)>& predicate)
    {
        const std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (predicate(it->key)) {
                total_ -= it->size;
                index_.erase(it->key);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Runs every load posted so far, then drops every cached entry; the limit stays.
    void clear()
    {
        worker_.waitIdle();
        const std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        total_ = 0;
    }

    void setLimit(int64_t bytes)
    {
        const std::lock_guard lock(mutex_);
        limit_ = bytes;
        evict();
    }

    // Drops the queued loads (their waiters receive nothing) and waits for the running one.
    void cancelLoads()
    {
        worker_.cancelTasks(loadTaskKey);
        worker_.waitIdle();
    }

    // Lets the running load finish, drops the queued ones and releases every waiter.
    void stop()
    {
        worker_.stop();
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& [key, task] : pending_) {
            task->event.set();
        }
        pending_.clear();
    }

    Worker::WorkerThread& worker() { return worker_; }

    int64_t getTotal()
    {
        const std::lock_guard lock(mutex_);
        return total_;
    }
    size_t getEntryCount()
    {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }
    size_t getPendingCount()
    {
        const std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    static constexpr int32_t loadTaskKey = 0;

    struct Entry {
        int64_t size;
        BufferPtr buffer;
        Key key;
    };

    // Completes its pending load when it goes, whether the loader ran, threw or never ran.
    struct LoadJob {
        LoadJob(PreLoadCache& cache, const Key& key, std::shared_ptr<LoadTask> task, Loader loader)
            : cache(cache), key(key), task(std::move(task)), loader(std::move(loader))
        {
        }
        ~LoadJob() { cache.completeEmpty(key, task); }
        LoadJob(const LoadJob&) = delete;
        LoadJob& operator=(const LoadJob&) = delete;

        PreLoadCache& cache;
        Key key;
        std::shared_ptr<LoadTask> task;
        Loader loader;

        void run()
        {
            try {
                loader();
            } catch (const std::exception&) {
                // The readers log their own failures; the waiters receive nothing.
            }
        }
    };

    BufferPtr touch(const Key& key)
    {
        auto found = index_.find(key);
        if (found == index_.end()) {
            return {};
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->buffer;
    }

    void evict()
    {
        while (limit_ < total_ && !entries_.empty()) {
            total_ -= entries_.back().size;
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
    }

    // The task is completed empty unless it was completed meanwhile: a later load of the same
    // key must not be released early.
    void completeEmpty(const Key& key, const std::shared_ptr<LoadTask>& task)
    {
        if (!task) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (auto found = pending_.find(key); found != pending_.end() && found->second == task) {
            found->second->event.set();
            pending_.erase(found);
        }
    }

    // Never under the lock: posting waits while the worker's queue is full.
    void post(const Key& key, std::shared_ptr<LoadTask> task, Loader loader)
    {
        auto job = std::make_shared<LoadJob>(*this, key, std::move(task), std::move(loader));
        worker_.addTask(loadTaskKey, [job] { job->run(); });
    }

    bool isStopped()
    {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

    Worker::WorkerThread worker_;
    std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending_;
    std::list<Entry> entries_;
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
    int64_t limit_;
    int64_t total_ = 0;
    bool stopped_ = false;
};

} // namespace System
