#include "system/PreLoadCache.h"

#include "support/LogCapture.h"
#include "sync/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
    int value = 0;
};

using TestCache = System::PreLoadCache<int, Item>;

std::shared_ptr<Item> item(int value)
{
    return std::make_shared<Item>(Item{value});
}

// A loader that stores value under key with the given size, counting its runs.
TestCache::Loader storing(TestCache& cache, int key, int value, int64_t size, std::atomic<int>& runs)
{
    return [&cache, key, value, size, &runs] {
        ++runs;
        cache.store(key, item(value), size);
    };
}

// Holds the worker in a load of key 1 until released, so that later loads stay queued behind it.
// Declared after the cache, it releases the worker before the cache stops it.
struct BlockedWorker {
    explicit BlockedWorker(TestCache& cache)
    {
        cache.request(1, [this] {
            started.set();
            gate.wait();
        });
        started.wait();
    }
    ~BlockedWorker() { gate.set(); }
    void release() { gate.set(); }

    Sync::Event started;
    Sync::Event gate;
};

} // namespace

TEST(PreLoadCache, ConcurrentGetsOfOneKeyRunTheLoaderOnceAndShareTheBuffer)
{
    TestCache cache(16, 1 << 20);
    std::atomic<int> runs = 0;
    Sync::Event gate;
    std::vector<std::shared_ptr<Item>> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            results[t] = cache.get(7, [&] {
                ++runs;
                gate.wait();
                cache.store(7, item(70), 4);
            });
        });
    }
    // Every getter is either waiting on the one pending load or about to find it.
    while (cache.getPendingCount() == 0) {
        std::this_thread::yield();
    }
    gate.set();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(runs, 1);
    for (const auto& result : results) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, results[0]);
    }
    EXPECT_EQ(cache.getPendingCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 4);
}

TEST(PreLoadCache, RequestsOfPendingAndCachedKeysStartNothing)
{
    TestCache cache(16, 1 << 20);
    BlockedWorker blocked(cache);
    std::atomic<int> runs = 0;
    cache.request(2, storing(cache, 2, 20, 8, runs));
    cache.request(2, storing(cache, 2, 21, 8, runs));
    EXPECT_EQ(cache.getPendingCount(), 2u);
    blocked.release();
    EXPECT_EQ(cache.get(2)->value, 20);
    cache.request(2, storing(cache, 2, 22, 8, runs));
    cache.worker().waitIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cache.find(2)->value, 20);
    // The blocked load stored nothing: its key is neither cached nor pending any more.
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cache.getPendingCount(), 0u);
}

TEST(PreLoadCache, GetWithoutLoaderWaitsForPendingWorkAndRegistersNothingElse)
{
    TestCache cache(16, 1 << 20);
    EXPECT_EQ(cache.get(5), nullptr);
    EXPECT_EQ(cache.getPendingCount(), 0u);

    // A later reservation of the same key is therefore not blocked by that read.
    std::unique_ptr<TestCache::Reservation> reservation;
    EXPECT_EQ(cache.reserve(5, reservation), nullptr);
    ASSERT_NE(reservation, nullptr);

    std::shared_ptr<Item> waited;
    std::thread reader([&] { waited = cache.get(5); });
    std::unique_ptr<TestCache::Reservation> second;
    std::shared_ptr<Item> fromSecond;
    std::thread secondReserver([&] { fromSecond = cache.reserve(5, second); });
    while (cache.getPendingCount() != 1) {
        std::this_thread::yield();
    }
    reservation->complete(item(50), 16);
    reader.join();
    secondReserver.join();
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(waited->value, 50);
    EXPECT_EQ(fromSecond, waited);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(cache.getTotal(), 16);
}

TEST(PreLoadCache, EveryReservationIsCompletedOnEveryPath)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<TestCache::Reservation>&)> produce;
    };
    const Case cases[] = {
        {"completed empty", [](auto& reservation) { reservation->complete(nullptr, 0); }},
        {"dropped", [](auto& reservation) { reservation.reset(); }},
        {"producer threw",
         [](auto& reservation) {
             try {
                 auto owned = std::move(reservation);
                 throw std::runtime_error("render failed");
             } catch (const std::runtime_error&) {
             }
         }},
        {"handed to another thread that never calls it",
         [](auto& reservation) {
             std::shared_ptr<TestCache::Reservation> shared = std::move(reservation);
             std::thread([completion = std::function<void()>([shared] {})] {}).join();
         }},
    };
    for (const Case& c : cases) {
        TestCache cache(16, 1 << 20);
        std::unique_ptr<TestCache::Reservation> reservation;
        cache.reserve(3, reservation);
        ASSERT_NE(reservation, nullptr) << c.name;
        std::shared_ptr<Item> waited = item(-1);
        std::thread reader([&] { waited = cache.get(3); });
        while (cache.getPendingCount() != 1) {
            std::this_thread::yield();
        }
        c.produce(reservation);
        reader.join();
        EXPECT_EQ(waited, nullptr) << c.name;
        EXPECT_EQ(cache.getPendingCount(), 0u) << c.name;
        EXPECT_EQ(cache.getEntryCount(), 0u) << c.name;

        // A reserver that waited for a failed production may produce itself, unreserved.
        std::unique_ptr<TestCache::Reservation> first;
        cache.reserve(3, first);
        std::unique_ptr<TestCache::Reservation> retry;
        std::thread retrier([&] { cache.reserve(3, retry); });
        while (cache.getPendingCount() != 1) {
            std::this_thread::yield();
        }
        first.reset();
        retrier.join();
        ASSERT_NE(retry, nullptr) << c.name;
        retry->complete(item(33), 1);
        EXPECT_EQ(cache.find(3)->value, 33) << c.name;
    }
}

TEST(PreLoadCache, EvictsLeastRecentlyUsedByBytes)
{
    TestCache cache(16, 100);
    cache.store(1, item(1), 40);
    cache.store(2, item(2), 40);
    ASSERT_NE(cache.find(1), nullptr); // 1 is now the most recently used
    cache.store(3, item(3), 40);
    EXPECT_EQ(cache.find(2), nullptr);
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_EQ(cache.getTotal(), 80);

    // Replacing a cached key keeps the total exact.
    cache.store(3, item(30), 10);
    EXPECT_EQ(cache.getTotal(), 50);
    EXPECT_EQ(cache.find(3)->value, 30);

    // A buffer above the whole budget reaches its caller and is not kept; eviction runs from the
    // oldest end, so the older entries go before it.
    std::atomic<int> runs = 0;
    std::shared_ptr<Item> huge = cache.get(9, storing(cache, 9, 90, 101, runs));
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->value, 90);
    EXPECT_EQ(cache.find(9), nullptr);
    EXPECT_EQ(cache.getEntryCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 0);

    // Shrinking the budget evicts the least recently used entries until the total fits.
    cache.store(1, item(1), 30);
    cache.store(2, item(2), 30);
    cache.store(3, item(3), 30);
    cache.find(1);
    cache.setLimit(60);
    EXPECT_EQ(cache.find(2), nullptr);
    EXPECT_NE(cache.find(3), nullptr);
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_EQ(cache.getTotal(), 60);

    // A budget of 0 or below keeps nothing, but a waiter still receives its buffer.
    for (const int64_t limit : {int64_t(0), int64_t(-(int64_t(1) << 40))}) {
        cache.setLimit(limit);
        EXPECT_EQ(cache.getEntryCount(), 0u);
        EXPECT_EQ(cache.get(4, storing(cache, 4, 40, 1, runs))->value, 40);
        EXPECT_EQ(cache.getEntryCount(), 0u);
        EXPECT_EQ(cache.getTotal(), 0);
    }
}

TEST(PreLoadCache, AFailingLoaderReleasesItsWaitersAndIsRunAgainLater)
{
    Support::LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> failure;
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("unreadable"); }},
        {"other exception", [] { throw 42; }},
        {"stores nothing", [] {}},
    };
    for (const Case& c : cases) {
        TestCache cache(16, 1 << 20);
        std::atomic<int> runs = 0;
        std::shared_ptr<Item> waited = item(-1);
        // The second getter starts while the first load runs, which fails only once it started:
        // it joins the pending load or, when that already failed, runs its own. Never a wait for
        // a pending count that a quick failure may already have taken back.
        std::atomic<bool> loading = false;
        std::atomic<bool> joining = false;
        std::thread second([&] {
            while (!loading) {
                std::this_thread::yield();
            }
            joining = true;
            waited = cache.get(1, [&] { ++runs; });
        });
        EXPECT_EQ(cache.get(1,
                            [&] {
                                ++runs;
                                loading = true;
                                while (!joining) {
                                    std::this_thread::yield();
                                }
                                c.failure();
                            }),
                  nullptr)
            << c.name;
        second.join();
        EXPECT_EQ(cache.getPendingCount(), 0u) << c.name;
        EXPECT_LE(runs, 2) << c.name;
        EXPECT_EQ(cache.get(1, storing(cache, 1, 11, 1, runs))->value, 11) << c.name;
    }
}

TEST(PreLoadCache, StopReleasesEveryWaiter)
{
    TestCache cache(16, 1 << 20);
    BlockedWorker blocked(cache);
    std::atomic<int> runs = 0;

    std::unique_ptr<TestCache::Reservation> reservation;
    cache.reserve(2, reservation);
    std::shared_ptr<Item> queued = item(-1);
    std::shared_ptr<Item> reserved = item(-1);
    std::thread queuedReader([&] { queued = cache.get(3, storing(cache, 3, 30, 1, runs)); });
    std::thread reservedReader([&] { reserved = cache.get(2); });
    while (cache.getPendingCount() != 3) {
        std::this_thread::yield();
    }
    std::thread stopper([&] { cache.stop(); });
    while (cache.worker().isRunning()) {
        std::this_thread::yield();
    }
    // The running load finishes first; the queued one never runs.
    blocked.release();
    stopper.join();
    queuedReader.join();
    reservedReader.join();
    EXPECT_EQ(queued, nullptr);
    EXPECT_EQ(reserved, nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(cache.getPendingCount(), 0u);

    // After the stop nothing blocks: loads are dropped and release their getters at once.
    EXPECT_EQ(cache.get(4, storing(cache, 4, 40, 1, runs)), nullptr);
    std::unique_ptr<TestCache::Reservation> late;
    EXPECT_EQ(cache.reserve(2, late), nullptr);
    reservation.reset();
}

TEST(PreLoadCache, CancelDropsQueuedLoadsAndWaitsForTheRunningOne)
{
    TestCache cache(16, 1 << 20);
    BlockedWorker blocked(cache);
    std::atomic<int> runs = 0;
    cache.request(2, storing(cache, 2, 20, 1, runs));
    std::shared_ptr<Item> waited = item(-1);
    std::thread reader([&] { waited = cache.get(3, storing(cache, 3, 30, 1, runs)); });
    // A get marks its key pending before it queues the load: wait for both loads in the queue, or
    // the count below could be met by the first load alone, before the cancel.
    while (cache.getPendingCount() != 3 || cache.worker().getQueuedCount() != 2) {
        std::this_thread::yield();
    }
    std::thread canceller([&] { cache.cancelLoads(); });
    // Cancelled: only the marker of the wait for the running load is queued.
    while (cache.worker().getQueuedCount() != 1) {
        std::this_thread::yield();
    }
    blocked.release();
    canceller.join();
    reader.join();
    EXPECT_EQ(waited, nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(cache.getPendingCount(), 0u);
    // The cache goes on working.
    EXPECT_EQ(cache.get(2, storing(cache, 2, 21, 1, runs))->value, 21);
}

TEST(PreLoadCache, EraseIfAndClearDropCachedEntriesOnly)
{
    TestCache cache(16, 1 << 20);
    for (int key = 1; key <= 6; ++key) {
        cache.store(key, item(key), key);
    }
    cache.eraseIf([](int key) { return key % 2 == 0; });
    EXPECT_EQ(cache.getTotal(), 1 + 3 + 5);
    EXPECT_EQ(cache.find(4), nullptr);
    EXPECT_NE(cache.find(5), nullptr);

    std::atomic<int> runs = 0;
    cache.request(8, storing(cache, 8, 80, 8, runs));
    // Clear runs the queued load first, then drops everything; the limit stays.
    cache.clear();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cache.getEntryCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 0);
    cache.store(1, item(1), 1 << 20);
    EXPECT_EQ(cache.getEntryCount(), 1u);
}
