/*
 * Tests the audio cache, which serves sample blocks from files read through a fake input service
 * and from scenes named by an asterisk and a number. SetUp installs a scene lookup that knows only
 * scenes 3 and 30, and TearDown removes it. Each read assembles a new block from cached source
 * blocks that are fetched once. Requests fetch those blocks ahead on the preload worker. Scene
 * blocks come from an injected renderer through completions, reads return silence while one is
 * pending, and a SceneChanged event drops a scene's entries.
 */
#include "cache/AudioCache.h"

#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "support/FakeMedia.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

class AudioCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any other number gives nullopt, which is why "*4" reports rate 0 and reads null.
        scenesInstalled_.emplace(Cache::sceneLookup(), [](int number) -> std::optional<Cache::SceneSource> {
            if (number != 3 && number != 30) {
                return std::nullopt;
            }
            return Cache::SceneSource{nullptr, 30, 1, 8};
        });
    }
    // Resetting the optional removes the seam install before the next test.
    void TearDown() override { scenesInstalled_.reset(); }

    FakeMedia media;
    // Members initialise in declaration order: the fake input service is built from media first,
    // and the cache then takes it and the event service.
    std::unique_ptr<Plugin::InputService> input = makeFakeInputService(media);
    Event::EventService events;
    Cache::AudioCache cache{*input, events};
    std::optional<System::SeamInstall<Cache::SceneLookup>> scenesInstalled_;
};

std::vector<float> leftOf(const std::shared_ptr<Media::AudioBlockBuffer>& block)
{
    return std::vector<float>(block->channel(0), block->channel(0) + block->sampleCount);
}

// Expected left samples of the 20-sample fake file: (k + 1) / 1000 while k < total, silence after;
// ramp(18, 4) is 0.019, 0.020, 0, 0.
std::vector<float> ramp(int first, int count, int total = 20)
{
    std::vector<float> values;
    for (int k = first; k < first + count; ++k) {
        values.push_back(k < total ? float(k + 1) / 1000.0f : 0.0f);
    }
    return values;
}

} // namespace

TEST_F(AudioCacheTest, ReadsBuildNewBlocksFromCachedSourceSeconds)
{
    EXPECT_EQ(cache.getSampleRate(L"C:\\s.fake"), 8);
    EXPECT_EQ(cache.getSampleRate(L"C:\\missing.fake"), 0);
    EXPECT_EQ(cache.getSampleRate(L"*3"), 8);
    EXPECT_EQ(cache.getSampleRate(L"*4"), 0);

    // Twelve samples from sample 3 at speed 1 cover source samples 3 to 14, across source blocks 0
    // and 1.
    const auto first = cache.readAudioBlock(L"C:\\s.fake", 0, {3, 8}, 12, 0.0, 1.0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->channelCount, 2);
    EXPECT_EQ(leftOf(first), ramp(3, 12));
    // The right channel is twice the left, negated: sample 3 gives -0.008.
    EXPECT_FLOAT_EQ(first->channel(1)[0], -0.008f);
    // Past the end of the file: silence.
    EXPECT_EQ(leftOf(cache.readAudioBlock(L"C:\\s.fake", 0, {10, 8}, 16, 0.0, 1.0)), ramp(10, 16));
    // Each read builds a new block; the source seconds were read once each.
    EXPECT_NE(cache.readAudioBlock(L"C:\\s.fake", 0, {3, 8}, 12, 0.0, 1.0), first);
    // Three reads overlapped, yet each source block of track 0 was fetched once. The preload total
    // below counts those three source blocks, of 8, 8 and 4 samples: 20 x 2 channels x 4 bytes =
    // 160.
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|0|" + std::to_wstring(block)), 1) << block;
    }
    // A block is kept with its sample bytes: 2 channels x 4 bytes.
    EXPECT_EQ(cache.preload().getTotal(), (8 + 8 + 4) * 2 * 4);
    // An unreadable file or an unknown scene reads null, not silence.
    EXPECT_EQ(cache.readAudioBlock(L"C:\\missing.fake", 0, {0, 8}, 4, 0.0, 1.0), nullptr);
    EXPECT_EQ(cache.readAudioBlock(L"*4", 0, {0, 8}, 4, 0.0, 1.0), nullptr);
}

TEST_F(AudioCacheTest, RequestsPreloadTheBlocksOfTheRead)
{
    // A request for track 1 queues its fetches on the preload worker; waitIdle lets them finish
    // before the counts are read.
    cache.requestAudioBlocks(L"C:\\s.fake", 1, {6, 8}, 4, 0.0, 1.0);
    cache.preload().worker().waitIdle();
    // Samples 6 to 10: blocks 0 and 1 of track 1, and nothing else.
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|1|0"), 1);
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|1|1"), 1);
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|1|2"), 0);
    EXPECT_EQ(cache.preload().getEntryCount(), 2u);
    // The read finds block 1 already cached, so its fetch count stays 1.
    cache.readAudioBlock(L"C:\\s.fake", 1, {6, 8}, 4, 0.0, 1.0);
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|1|1"), 1);

    // A huge speed asks for the file's three seconds at most.
    cache.requestAudioBlocks(L"C:\\s.fake", 0, {0, 8}, 1000000, 0.0, 1e6);
    // Speed 1e6 would reach far past the file; only its three source blocks, 0 to 2, are fetched,
    // which with the two of track 1 makes five entries.
    cache.preload().worker().waitIdle();
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|0|2"), 1);
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|0|3"), 0);
    EXPECT_EQ(cache.preload().getEntryCount(), 5u);
}

TEST_F(AudioCacheTest, SceneBlocksAreRenderedOnRequestAndReadsNeverWaitForThem)
{
    std::vector<Cache::AudioCache::Completion> held;
    // The renderer keeps each completion instead of calling it, leaving the scene block pending.
    cache.setSceneBlockRenderer([&](const Cache::SceneSource&, int block, Cache::AudioCache::Completion done) {
        EXPECT_EQ(block, 0);
        held.push_back(std::move(done));
    });
    // The renderer is called within the request itself: held is filled without waiting on the
    // worker.
    cache.requestAudioBlocks(L"*3", 0, {0, 8}, 4, 0.0, 1.0);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(cache.preload().getPendingCount(), 1u);
    // The block is still being produced: the read is silent instead of waiting for it.
    EXPECT_EQ(leftOf(cache.readAudioBlock(L"*3", 0, {0, 8}, 4, 0.0, 1.0)), std::vector<float>(4, 0.0f));

    // A one-channel 32-bit buffer of eight samples at 0.25 is handed to the completion as the
    // rendered block.
    Media::InputAudioData data;
    data.formatTag = 3;
    data.bitsPerSample = 32;
    data.channels = 1;
    data.data.allocMemory(8 * 4);
    for (int i = 0; i < 8; ++i) {
        static_cast<float*>(data.data.data())[i] = 0.25f;
    }
    // Calling the completion stores the block and clears the pending entry; the next read returns
    // its samples, with the single channel appearing on the left.
    held[0](std::make_shared<Media::AudioBlockBuffer>(data));
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    EXPECT_EQ(leftOf(cache.readAudioBlock(L"*3", 0, {0, 8}, 4, 0.0, 1.0)), std::vector<float>(4, 0.25f));

    // A render that drops its completion leaves nothing pending.
    held.clear();
    cache.requestAudioBlocks(L"*30", 0, {0, 8}, 4, 0.0, 1.0);
    // Dropping the completion without calling it also clears the pending entry.
    held.clear();
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);

    // This read gives the file an entry, so the check below can show that the scene change removes
    // only scene 3's entry.
    cache.readAudioBlock(L"C:\\s.fake", 0, {0, 8}, 4, 0.0, 1.0);
    // SceneChanged for scene 3 drops the "*3" entry and keeps the file's entry.
    events.callListeners<Event::ListenerType::SceneChanged>(3);
    EXPECT_EQ(cache.preload().find({L"*3", 0}), nullptr);
    EXPECT_NE(cache.preload().find({L"C:\\s.fake", 0}), nullptr);
}
