#include "worker/WorkerThread.h"

#include "sync/Event.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Worker::WorkerThread;

namespace {

// Records which tasks ran, in order; written on the worker, read by the test.
class Journal {
public:
    WorkerThread::Task record(int id)
    {
        return [this, id] {
            const std::lock_guard lock(mutex_);
            ids_.push_back(id);
        };
    }
    std::vector<int> ids() const
    {
        const std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> ids_;
};

// Holds the worker inside its first task until opened, so that later tasks stay queued.
struct Gate {
    Sync::Event entered;
    Sync::Event open;

    WorkerThread::Task task(Journal& journal, int id)
    {
        return [this, &journal, id] {
            entered.set();
            open.wait();
            journal.record(id)();
        };
    }
    void block(WorkerThread& worker, Journal& journal, int id)
    {
        worker.addTask(0, task(journal, id));
        entered.wait();
    }
};

// A producer on its own thread; returned() tells whether addTask has come back.
class Producer {
public:
    explicit Producer(std::function<void()> call)
        : thread_([this, call = std::move(call)] {
              call();
              returned_.set();
          })
    {
    }
    ~Producer() { thread_.join(); }
    bool returned() const { return ::WaitForSingleObject(returned_.handle(), 0) == WAIT_OBJECT_0; }
    // Only a sanity check that the producer really waits: a short look cannot fail wrongly.
    bool stillWaitingAfterAWhile() const { return ::WaitForSingleObject(returned_.handle(), 100) == WAIT_TIMEOUT; }
    void join() { returned_.wait(); }

private:
    Sync::Event returned_;
    std::thread thread_;
};

// Counts the living copies of a task's captures.
auto tokenTask(const std::shared_ptr<int>& token, bool& ran)
{
    return [token, &ran] { ran = true; };
}

} // namespace

TEST(WorkerThread, WaitIdleReturnsAfterEveryQueuedTaskRanInOrder)
{
    WorkerThread worker("Test");
    Journal journal;
    Gate gate;
    gate.block(worker, journal, 0);
    for (int id = 1; id <= 3; ++id) {
        worker.addTask(id, journal.record(id));
    }
    Producer waiter([&] { worker.waitIdle(); });
    EXPECT_TRUE(waiter.stillWaitingAfterAWhile());
    gate.open.set();
    waiter.join();
    EXPECT_EQ(journal.ids(), (std::vector<int>{0, 1, 2, 3}));

    worker.waitIdle(); // idle: returns once the marker has run
}

TEST(WorkerThread, BoundedQueueHoldsProducerUntilTheWorkerTakesAnEntry)
{
    WorkerThread worker("Test");
    worker.setMax(2);
    Journal journal;
    Gate gate;
    gate.block(worker, journal, 0);
    worker.addTask(1, journal.record(1));
    worker.addTask(2, journal.record(2));

    Producer producer([&] { worker.addTask(3, journal.record(3)); });
    EXPECT_TRUE(producer.stillWaitingAfterAWhile());
    gate.open.set();
    producer.join();
    worker.waitIdle();
    EXPECT_EQ(journal.ids(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(WorkerThread, CancelRemovesOneKeyKeepsOrderAndFreesTheBound)
{
    WorkerThread worker("Test");
    worker.setMax(4);
    Journal journal;
    Gate gate;
    gate.block(worker, journal, 0);
    const int keys[] = {1, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        worker.addTask(keys[i], journal.record(10 + i));
    }
    Producer first([&] { worker.addTask(5, journal.record(50)); });
    Producer second([&] { worker.addTask(6, journal.record(60)); });
    EXPECT_TRUE(first.stillWaitingAfterAWhile());

    worker.cancelTasks(1);
    first.join(); // released by the cancel: the worker is still held by the gate
    second.join();
    gate.open.set();
    worker.waitIdle();

    std::vector<int> ids = journal.ids();
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3), (std::vector<int>{0, 11, 13}));
    std::sort(ids.begin() + 3, ids.end());
    EXPECT_EQ(std::vector<int>(ids.begin() + 3, ids.end()), (std::vector<int>{50, 60}));
}

TEST(WorkerThread, StopFinishesTheRunningTaskDropsTheRestAndReleasesEveryWaiter)
{
    WorkerThread worker("Test");
    worker.setMax(1);
    Journal journal;
    Gate gate;
    gate.block(worker, journal, 0);
    const auto token = std::make_shared<int>(0);
    bool queuedRan = false;
    bool blockedRan = false;
    worker.addTask(1, tokenTask(token, queuedRan));
    Producer blocked([&] { worker.addTask(2, tokenTask(token, blockedRan)); });
    Producer waiter([&] { worker.waitIdle(); });
    EXPECT_TRUE(blocked.stillWaitingAfterAWhile());
    EXPECT_FALSE(waiter.returned());

    Producer stopper([&] { worker.stop(); });
    // Both come back while the running task still holds the worker.
    blocked.join();
    waiter.join();
    EXPECT_FALSE(stopper.returned());
    gate.open.set();
    stopper.join();

    EXPECT_EQ(journal.ids(), (std::vector<int>{0}));
    EXPECT_FALSE(queuedRan);
    EXPECT_FALSE(blockedRan);
    EXPECT_EQ(token.use_count(), 1); // every dropped task is destroyed

    worker.stop();
    bool lateRan = false;
    worker.addTask(3, tokenTask(token, lateRan));
    EXPECT_EQ(token.use_count(), 1);
    worker.waitIdle();
    EXPECT_FALSE(lateRan);
}

TEST(WorkerThread, StopAndWaitIdleFromTheWorkerItselfAreRefused)
{
    WorkerThread worker("Test");
    std::vector<std::string> refusals;
    worker.addTask(0, [&] {
        for (auto call : {&WorkerThread::stop, &WorkerThread::waitIdle}) {
            try {
                (worker.*call)();
            } catch (const System::Exception& error) {
                refusals.push_back(error.what());
            }
        }
    });
    worker.waitIdle();
    ASSERT_EQ(refusals.size(), 2u);
    for (const std::string& refusal : refusals) {
        EXPECT_EQ(refusal.rfind("resource deadlock would occur", 0), 0u) << refusal;
    }
}

TEST(WorkerThread, ThreadJoinsTheMultiThreadedApartmentAtTheGivenPriority)
{
    struct Case {
        int priority;
        int expected;
    };
    const Case cases[] = {
        {0, THREAD_PRIORITY_NORMAL},
        {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL},
        {THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL},
    };
    for (const Case& c : cases) {
        WorkerThread worker("Test", c.priority);
        int priority = 0;
        APTTYPE apartment = APTTYPE_CURRENT;
        worker.addTask(0, [&] {
            priority = ::GetThreadPriority(::GetCurrentThread());
            APTTYPEQUALIFIER qualifier;
            ::CoGetApartmentType(&apartment, &qualifier);
        });
        worker.waitIdle();
        EXPECT_EQ(priority, c.expected) << c.priority;
        EXPECT_EQ(apartment, APTTYPE_MTA) << c.priority;
    }
}

// Every round races a stop against producers, cancels and waiters; a lost wake-up hangs the
// stop (the suite's time-out then fails it).
TEST(WorkerThread, StopRacingProducersCancelsAndWaitersAlwaysReturns)
{
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        WorkerThread worker("Test");
        worker.setMax(2);
        std::atomic<int> ran = 0;
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                worker.addTask(i % 3, [&] { ++ran; });
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                worker.cancelTasks(i % 3);
            }
        });
        threads.emplace_back([&] { worker.waitIdle(); });
        // Stops land at every point of the worker's loop: before it starts, while it runs a
        // task and just after it found the queue empty.
        if (round % 3 != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 50));
        }
        worker.stop();
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_LE(ran.load(), 20);
    }
}
