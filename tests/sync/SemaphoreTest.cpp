/*
 * Tests Sync::Semaphore: how setMax fixes the bound, acquiring with no bound, and a full semaphore
 * that yields to abandon and then to release. freeCounts reads the free count through the raw
 * handle.
 */
#include "sync/Semaphore.h"

#include "sync/Event.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes every free count without waiting, then releases the same number back, so the semaphore is
// left as it was found.
int freeCounts(HANDLE semaphore)
{
    int count = 0;
    while (::WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) {
        ++count;
    }
    ::ReleaseSemaphore(semaphore, count, nullptr);
    return count;
}

} // namespace

TEST(SyncSemaphore, BoundIsSetOnceAndNeverByZero)
{
    struct Case {
        std::vector<int32_t> calls;
        int32_t expectedMax;
    };
    // The first non-zero setMax fixes the bound and later calls change nothing. So {8, 5} stays 8,
    // {0, 4} becomes 4 and {3, 0} keeps 3, while no non-zero call leaves 0 with no handle.
    const Case cases[] = {
        {{}, 0}, {{0}, 0}, {{0, 4}, 4}, {{8, 5}, 8}, {{3, 0}, 3},
    };
    for (const Case& c : cases) {
        Sync::Semaphore semaphore;
        for (const int32_t max : c.calls) {
            semaphore.setMax(max);
        }
        EXPECT_EQ(semaphore.getMax(), c.expectedMax) << ::testing::PrintToString(c.calls);
        if (c.expectedMax == 0) {
            EXPECT_EQ(semaphore.handle(), nullptr);
        } else {
            EXPECT_EQ(freeCounts(semaphore.handle()), c.expectedMax) << ::testing::PrintToString(c.calls);
        }
    }
}

TEST(SyncSemaphore, UnboundedAcquireNeverWaits)
{
    Sync::Semaphore semaphore;
    Sync::Event abandon;
    for (int i = 0; i < 100; ++i) {
        // With no bound there is no handle to wait on, and every acquire succeeds.
        ASSERT_TRUE(semaphore.acquire(abandon));
    }
}

TEST(SyncSemaphore, FullSemaphoreGivesWayToAbandonAndToRelease)
{
    Sync::Semaphore semaphore;
    semaphore.setMax(2);
    Sync::Event abandon;
    ASSERT_TRUE(semaphore.acquire(abandon));
    ASSERT_TRUE(semaphore.acquire(abandon));

    abandon.set();
    // Both counts are held, so a set abandon makes acquire return false instead of blocking.
    EXPECT_FALSE(semaphore.acquire(abandon));
    abandon.reset();

    semaphore.release(2);
    EXPECT_EQ(freeCounts(semaphore.handle()), 2);
    // A release of zero changes nothing: freeCounts still finds 2.
    semaphore.release(0);
    EXPECT_EQ(freeCounts(semaphore.handle()), 2);
}
