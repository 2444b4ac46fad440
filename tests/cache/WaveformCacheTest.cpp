/*
 * Checks the waveform cache, which computes waveforms in the background from blocks the audio
 * cache loads and reports each finished one to the command window. A get returns what is stored
 * and otherwise starts a computation. One computation runs and at most two wait, so further gets
 * are refused rather than blocking. A busy check and stopForExit end computations without storing
 * anything.
 */
#include "cache/WaveformCache.h"

#include "cache/AudioCache.h"
#include "event/EventCommand.h"
#include "event/EventService.h"
#include "media/WaveformBuffer.h"
#include "support/FakeMedia.h"
#include "support/MessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class WaveformCacheTest : public ::testing::Test {
protected:
    FakeMedia media;
    std::unique_ptr<Plugin::InputService> input = makeFakeInputService(media);
    Event::EventService events;
    Cache::AudioCache audio{*input, events};
    Cache::WaveformCache cache{*input, audio};
};

} // namespace

TEST_F(WaveformCacheTest, ComputedInTheBackgroundAndAnnouncedToTheMainWindow)
{
    int loaded = 0;
    Support::MessageWindow window([&](WPARAM code, LPARAM) {
        if (code == WPARAM(Event::EventCommandType::CacheItemLoaded)) {
            ++loaded;
        }
    });
    {
        // The command window seam points at the test's window only within this block.
        const System::SeamInstall<HWND> commandWindow(Event::commandWindow(), window.handle());
        // The first get finds nothing and starts the computation.
        EXPECT_EQ(cache.getWaveform(L"C:\\s.fake", 0), nullptr);
        ASSERT_TRUE(window.pumpUntil([&] { return loaded == 1; }));
    }

    const auto waveform = cache.getWaveform(L"C:\\s.fake", 0);
    ASSERT_NE(waveform, nullptr);
    // 20 samples at 8 Hz: three blocks of 128 points; block 0 spans -0.016 to 0.008.
    EXPECT_EQ(waveform->pointCount, 3 * 128);
    // Each point is a pair of level bytes, so 384 points take 768 bytes.
    EXPECT_EQ(cache.preload().getTotal(), 3 * 256);
    EXPECT_EQ(waveform->points()[0], Media::WaveformBuffer::levelByte(0.0f));
    EXPECT_EQ(waveform->points()[127 * 2], Media::WaveformBuffer::levelByte(-0.016f));
    // The pair is low then high, as point 127's two bytes show.
    EXPECT_EQ(waveform->points()[127 * 2 + 1], Media::WaveformBuffer::levelByte(0.008f));
    EXPECT_EQ(cache.getWaveform(L"C:\\missing.fake", 0), nullptr);
}

TEST_F(WaveformCacheTest, NeverQueuesMoreThanTwoAndNeverBlocksTheCaller)
{
    media.audioGate = std::make_shared<Sync::Event>();
    cache.getWaveform(L"C:\\a.fake", 0);
    // The first computation waits in the audio cache for its first block.
    while (media.audioReadsOf(L"C:\\a.fake|0|0") == 0) {
        std::this_thread::yield();
    }
    cache.getWaveform(L"C:\\b.fake", 0);
    cache.getWaveform(L"C:\\c.fake", 0);
    // a is running and b and c wait, so d is refused and returns at once.
    EXPECT_EQ(cache.getWaveform(L"C:\\d.fake", 0), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 3u);
    // The refused key is not reserved, so a later get can ask again.
    EXPECT_FALSE(cache.preload().isCachedOrPending({L"C:\\d.fake", 0}));
    media.audioGate->set();
    cache.preload().worker().waitIdle();
    EXPECT_EQ(cache.preload().getEntryCount(), 3u);
}

TEST_F(WaveformCacheTest, StopConditionsStoreNothing)
{
    std::atomic<bool> busy = true;
    // While the check returns true, the computation stops and stores nothing.
    cache.setBusyCheck([&] { return busy.load(); });
    cache.getWaveform(L"C:\\s.fake", 0);
    cache.preload().worker().waitIdle();
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    // Once the condition has passed, the next call asks again.
    busy = false;
    cache.getWaveform(L"C:\\s.fake", 0);
    cache.preload().worker().waitIdle();
    EXPECT_NE(cache.getWaveform(L"C:\\s.fake", 0), nullptr);

    // Clear drops it; a stop for exit ends a running computation and leaves nothing pending.
    cache.clear();
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    media.audioGate = std::make_shared<Sync::Event>();
    cache.getWaveform(L"C:\\t.fake", 0);
    while (media.audioReadsOf(L"C:\\t.fake|0|0") == 0) {
        std::this_thread::yield();
    }
    std::thread stopper([&] { cache.stopForExit(); });
    // The gate opens only after the worker reports it is no longer running, so the stop has begun
    // before t's blocked read returns.
    while (cache.preload().worker().isRunning()) {
        std::this_thread::yield();
    }
    media.audioGate->set();
    stopper.join();
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    // The stopped computation never read a second block.
    EXPECT_EQ(media.audioReadsOf(L"C:\\t.fake|0|1"), 0);
    EXPECT_EQ(cache.getWaveform(L"C:\\t.fake", 0), nullptr);
}
