/*
 * Tests Sync::Timer against FakeLoop, which stands in for the wait-handle registry. FakeLoop
 * records each callback by handle and counts registrations. The tests check when the timer
 * registers and unregisters, that its handle signals once per interval, and how expireIn moves the
 * next expiry.
 */
#include "sync/Timer.h"

#include "sync/WaitHandleRegistry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the UI thread's message loop.
class FakeLoop : public Sync::WaitHandleRegistry {
public:
    // adds counts every registration, so a repeated setInterval shows up if it registers twice.
    // The map keeps one callback per handle.
    void addWaitHandle(HANDLE handle, std::function<void()> callback) override
    {
        ++adds;
        handles[handle] = std::move(callback);
    }
    void removeWaitHandle(HANDLE handle) override { handles.erase(handle); }

    int adds = 0;
    std::map<HANDLE, std::function<void()>> handles;
};

} // namespace

TEST(SyncTimer, RunningTimerSignalsEveryIntervalAndIsServedByTheLoop)
{
    FakeLoop loop;
    int ticks = 0;
    Sync::Timer timer(loop, [&ticks] { ++ticks; });
    // The timer is not registered until an interval is set.
    EXPECT_TRUE(loop.handles.empty());

    timer.setInterval(12);
    ASSERT_EQ(loop.handles.count(timer.handle()), 1u);
    for (int expiry = 0; expiry < 3; ++expiry) {
        // Auto-reset: each completed wait consumes one expiry.
        ASSERT_EQ(::WaitForSingleObject(timer.handle(), 5000), WAIT_OBJECT_0) << expiry;
        // Runs the callback the way the loop would once the handle signals.
        loop.handles[timer.handle()]();
    }
    EXPECT_EQ(ticks, 3);

    timer.setInterval(12);
    // A second setInterval on a running timer does not register again, so adds stays 1.
    EXPECT_EQ(loop.adds, 1);

    timer.clear();
    EXPECT_TRUE(loop.handles.empty());
    ::WaitForSingleObject(timer.handle(), 0);
    // The zero wait just before this takes any expiry still pending from before clear, so only a
    // new expiry could signal here.
    EXPECT_EQ(::WaitForSingleObject(timer.handle(), 100), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncTimer, FirstExpiryComesOneIntervalLater)
{
    FakeLoop loop;
    Sync::Timer timer(loop, [] {});
    timer.setInterval(60000);
    // With a 60 s interval the handle must not be signalled right after setInterval.
    EXPECT_EQ(::WaitForSingleObject(timer.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncTimer, DestroyingARunningTimerUnregistersIt)
{
    FakeLoop loop;
    {
        Sync::Timer timer(loop, [] {});
        timer.setInterval(12);
        EXPECT_EQ(loop.handles.size(), 1u);
    }
    EXPECT_TRUE(loop.handles.empty());
}

TEST(SyncTimer, ExpireInBringsTheNextExpiryForwardOnlyWhileRunning)
{
    FakeLoop loop;
    Sync::Timer timer(loop, [] {});
    timer.expireIn(std::chrono::microseconds(0));
    // While the timer is not running, expireIn signals nothing.
    EXPECT_EQ(::WaitForSingleObject(timer.handle(), 100), static_cast<DWORD>(WAIT_TIMEOUT)) << "not running";

    timer.setInterval(60000);
    timer.expireIn(std::chrono::microseconds(1000));
    // Moving the expiry forward to 1 ms signals well within the 5 s wait.
    EXPECT_EQ(::WaitForSingleObject(timer.handle(), 5000), WAIT_OBJECT_0);
    // The interval goes on from there.
    EXPECT_EQ(::WaitForSingleObject(timer.handle(), 100), static_cast<DWORD>(WAIT_TIMEOUT));
}
