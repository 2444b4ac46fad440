/*
 * Tests Sync::Event: a set state that lasts until reset, which of the event and an abandon event
 * decides a combined wait, and the release of a waiter on another thread.
 */
#include "sync/Event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A zero-timeout wait only polls the handle and never blocks.
bool isSignalled(HANDLE handle)
{
    return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

} // namespace

TEST(SyncEvent, ManualResetStaysSetUntilReset)
{
    Sync::Event event;
    EXPECT_FALSE(isSignalled(event.handle()));
    event.set();
    // A wait on the set event returns without clearing it, as the two checks after it show.
    event.wait();
    EXPECT_TRUE(isSignalled(event.handle()));
    EXPECT_TRUE(isSignalled(event.handle()));
    event.reset();
    EXPECT_FALSE(isSignalled(event.handle()));
}

TEST(SyncEvent, WaitWithAbandonTellsWhichCameFirst)
{
    struct Case {
        bool setEvent;
        bool setAbandon;
        bool expected;
    };
    // When both events are set, wait returns false, just as it does with abandon alone.
    const Case cases[] = {
        {true, false, true}, {false, true, false}, {true, true, false}, // abandon wins
    };
    for (const Case& c : cases) {
        Sync::Event event;
        Sync::Event abandon;
        if (c.setEvent) {
            event.set();
        }
        if (c.setAbandon) {
            abandon.set();
        }
        EXPECT_EQ(event.wait(abandon), c.expected) << c.setEvent << c.setAbandon;
    }
}

TEST(SyncEvent, WaiterOnAnotherThreadIsReleasedBySet)
{
    Sync::Event event;
    Sync::Event abandon;
    bool result = false;
    // The waiter writes result, which is read only after join, so the read sees the write.
    std::thread waiter([&] { result = event.wait(abandon); });
    event.set();
    waiter.join();
    EXPECT_TRUE(result);
}
