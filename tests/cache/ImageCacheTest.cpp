/*
 * Drives the image cache over fake media: plain pictures, movie frames by time and track, and
 * scene frames drawn through a renderer the test sets. Reads go through the fake input service.
 * Its gates let a test hold a read open, and its counters show how often each file, track and
 * frame was read. On top of the size setting, streaming holds add read-ahead of the next frame and
 * a tighter bound. Growth holds freeze the total at its level when they begin, evicting the oldest
 * frames instead.
 */
#include "cache/ImageCache.h"

#include "event/EventService.h"
#include "media/ImageBuffer.h"
#include "support/FakeMedia.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only scenes 3 and 30 exist in the project, so "*4" and "*0" below find nothing.
        scenesInstalled_.emplace(Cache::sceneLookup(), [](int number) -> std::optional<Cache::SceneSource> {
            if (number != 3 && number != 30) {
                return std::nullopt;
            }
            return Cache::SceneSource{nullptr, 30, 1, 44100};
        });
    }
    // Removes the lookup so that no scene outlives the test.
    void TearDown() override { scenesInstalled_.reset(); }

    FakeMedia media;
    std::unique_ptr<Plugin::InputService> input = makeFakeInputService(media);
    Event::EventService events;
    Cache::ImageCache cache{*input, events};
    std::optional<System::SeamInstall<Cache::SceneLookup>> scenesInstalled_;
};

uint8_t firstByte(const std::shared_ptr<Media::ImageBuffer>& image)
{
    // An absent image reads as 0xff, a byte no expected value below uses.
    return image ? *image->row(0) : 0xff;
}

} // namespace

TEST_F(ImageCacheTest, OneReadPerImageHoweverManyAskAtOnce)
{
    // The gate holds the first read open so that all six gets arrive while it is in flight.
    media.videoGate = std::make_shared<Sync::Event>();
    std::vector<std::shared_ptr<Media::ImageBuffer>> results(6);
    std::vector<std::thread> threads;
    cache.requestImage(L"C:\\a.fake");
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] { results[t] = cache.getImage(L"C:\\a.fake"); });
    }
    while (media.videoReadsOf(L"C:\\a.fake|0|0") == 0) {
        std::this_thread::yield();
    }
    media.videoGate->set();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 1);
    for (const auto& result : results) {
        // Every waiter gets the same shared buffer, not a buffer of its own.
        EXPECT_EQ(result, results[0]);
    }
    ASSERT_NE(results[0], nullptr);
    // Stored with its pixel bytes: height x pitch.
    EXPECT_EQ(cache.preload().getTotal(), int64_t(results[0]->height) * results[0]->pitch);

    // Unknown and empty names return null and leave no reservation behind, so only a.fake is
    // stored.
    EXPECT_EQ(cache.getImage(L"C:\\missing.fake"), nullptr);
    EXPECT_EQ(cache.getImage(L""), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    EXPECT_EQ(cache.preload().getEntryCount(), 1u);
}

TEST_F(ImageCacheTest, MovieFramesByTimeAndTrack)
{
    struct Case {
        int track;
        double seconds;
        uint8_t expected;
    };
    // Times clamp to the file: 99 s gives the last frame and -5 s frame 0. The expected byte of
    // track 50 is written as uint8_t(501), which wraps to 245 because the value does not fit a
    // byte.
    const Case cases[] = {
        {0, 0.0, 0}, {0, 0.25, 3}, {0, 0.34, 3}, {2, 0.5, 25}, {50, 0.1, uint8_t(501)}, {0, 99.0, 9}, {0, -5.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstByte(cache.getMovieFrame(L"C:\\m.fake", c.track, c.seconds)), c.expected)
            << c.track << " " << c.seconds;
    }
    // 0.25 s and 0.34 s name frame 3 of track 0: read once.
    EXPECT_EQ(media.videoReadsOf(L"C:\\m.fake|0|3"), 1);
    // A request loads in the background; waitIdle makes its read visible to the counter.
    cache.requestMovieFrame(L"C:\\m.fake", 2, 0.7);
    cache.preload().worker().waitIdle();
    EXPECT_EQ(media.videoReadsOf(L"C:\\m.fake|2|7"), 1);
    // The frame is stored under the multi-track name, with the frame number as its index.
    EXPECT_NE(cache.preload().find({L":2C:\\m.fake", 7}), nullptr);
    EXPECT_EQ(cache.getMovieFrame(L"C:\\missing.fake", 0, 0.0), nullptr);
    // Track 51 is beyond what a multi-track name can carry, so the get throws as
    // MakeMultiTrackFileName does.
    EXPECT_THROW(cache.getMovieFrame(L"C:\\m.fake", 51, 0.0), System::Exception);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
}

TEST_F(ImageCacheTest, SceneFramesAreRenderedOnRequestOnly)
{
    // Never requested: empty, and nothing is left pending.
    EXPECT_EQ(cache.getMovieFrame(L"*3", 0, 0.1), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);

    // Without a renderer the request's reservation completes empty.
    cache.requestMovieFrame(L"*3", 0, 0.1);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);

    std::vector<std::pair<int, int>> rendered;
    std::vector<std::thread> completions;
    // The renderer receives the scene from the lookup and a frame number: 0.1 s at the scene's 30
    // fps is frame 3, and 0.2 s is frame 6.
    cache.setSceneFrameRenderer([&](const Cache::SceneSource& scene, int frame, Cache::ImageCache::Completion done) {
        rendered.emplace_back(scene.videoRate, frame);
        if (frame == 6) {
            return; // a render that never completes: dropping the completion releases the waiters
        }
        // The completion runs on another thread, as the object worker's task does.
        completions.emplace_back([done = std::move(done), frame] {
            auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 2, 2);
            std::memset(image->pixels.data(), 100 + frame, image->pixels.size());
            done(image);
        });
    });
    cache.requestMovieFrame(L"*3", 0, 0.1);
    for (std::thread& thread : completions) {
        thread.join();
    }
    // The completion filled every byte with 100 plus the frame, so 103 comes from frame 3.
    EXPECT_EQ(firstByte(cache.getMovieFrame(L"*3", 0, 0.1)), 103);
    // A second request of a rendered frame renders nothing.
    cache.requestMovieFrame(L"*3", 0, 0.1);
    // Only the first request rendered; the second found frame 3 already stored.
    EXPECT_EQ(rendered, (std::vector<std::pair<int, int>>{{30, 3}}));

    cache.requestMovieFrame(L"*3", 0, 0.2);
    // Frame 6's completion was dropped, so the get finds nothing and no waiter is left pending.
    EXPECT_EQ(cache.getMovieFrame(L"*3", 0, 0.2), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    // A scene that the project does not have renders nothing.
    cache.requestMovieFrame(L"*4", 0, 0.1);
    cache.requestMovieFrame(L"*0", 0, 0.1);
    // Only frames 3 and 6 of scene 3 were ever rendered.
    EXPECT_EQ(rendered.size(), 2u);
}

TEST_F(ImageCacheTest, ASceneChangeDropsThatScenesFramesOnly)
{
    cache.setSceneFrameRenderer([](const Cache::SceneSource&, int frame, Cache::ImageCache::Completion done) {
        done(Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 1, 1));
        (void)frame;
    });
    cache.requestMovieFrame(L"*3", 0, 0.1);
    cache.requestMovieFrame(L"*3", 0, 0.2);
    cache.requestMovieFrame(L"*30", 0, 0.1);
    cache.getImage(L"C:\\a.fake");
    // Frames 3 and 6 of "*3", frame 3 of "*30" and the picture make four entries.
    ASSERT_EQ(cache.preload().getEntryCount(), 4u);
    // Scene 3's change removes only the keys named "*3"; "*30" shares the prefix but stays.
    events.callListeners<Event::ListenerType::SceneChanged>(3);
    EXPECT_EQ(cache.preload().find({L"*3", 3}), nullptr);
    EXPECT_EQ(cache.preload().find({L"*3", 6}), nullptr);
    EXPECT_NE(cache.preload().find({L"*30", 3}), nullptr);
    EXPECT_NE(cache.preload().find({L"C:\\a.fake", 0}), nullptr);
}

TEST_F(ImageCacheTest, SizeSettingEvictsAtOnceAndClearEmpties)
{
    EXPECT_EQ(cache.getCacheSize(), 768);
    cache.getImage(L"C:\\a.fake");
    cache.getImage(L"C:\\b.fake");
    // Lowering the setting evicts both pictures at once, without waiting for a later store.
    cache.setCacheSize(0);
    EXPECT_EQ(cache.getCacheSize(), 0);
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    // Still delivered to the caller while nothing is kept.
    EXPECT_NE(cache.getImage(L"C:\\a.fake"), nullptr);
    // Size 0 keeps nothing, so this second get of a.fake reads it again.
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 2);
    cache.setCacheSize(1);
    cache.getImage(L"C:\\a.fake");
    cache.requestImage(L"C:\\b.fake");
    cache.clear();
    // The two reads of b are the get above and the request, whose read has run by the time clear
    // returns.
    EXPECT_EQ(media.videoReadsOf(L"C:\\b.fake|0|0"), 2);
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
}

TEST_F(ImageCacheTest, WhileAnExportStreamsTheNextFrameIsReadAheadAndFewAreKept)
{
    // One frame's length in seconds, so n * frameSeconds names frame n.
    const double frameSeconds = 1.0 / FakeMedia::videoRate;
    // Not streaming: only the frame asked for is read.
    cache.getMovieFrame(L"C:\\big.fake", 0, 2 * frameSeconds);
    cache.preload().worker().waitIdle();
    // Without streaming, a get reads no frame after the one asked for.
    EXPECT_EQ(media.videoReadsOf(L"C:\\big.fake|0|3"), 0);

    // Streaming leaves the size setting as it is and bounds the cache separately.
    auto streaming = std::make_unique<Cache::ImageCache::StreamingHold>(cache);
    EXPECT_EQ(cache.getCacheSize(), 768);
    cache.getMovieFrame(L"C:\\big.fake", 0, 4 * frameSeconds);
    cache.preload().worker().waitIdle();
    // While streaming, getting frame 4 also reads frame 5 ahead.
    EXPECT_EQ(media.videoReadsOf(L"C:\\big.fake|0|5"), 1);
    // The last frame has none after it.
    cache.getMovieFrame(L"C:\\big.fake", 0, (FakeMedia::frames - 1) * frameSeconds);
    cache.preload().worker().waitIdle();
    // The last frame has nothing to read ahead, so nothing stays pending.
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
    // A smaller setting still counts; the streaming bound holds over a larger one.
    cache.setCacheSize(0);
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    cache.setCacheSize(768);
    cache.getMovieFrame(L"C:\\big.fake", 0, 0.0);
    cache.preload().worker().waitIdle();
    // With the setting back at 768, the streaming bound still caps the total.
    EXPECT_LE(cache.preload().getTotal(), Cache::CacheSizeSetting::toBytes(Cache::ImageCache::streamingMegabytes));

    // After the export the frames read are kept up to the setting again, with no read-ahead.
    streaming.reset();
    const int64_t before = cache.preload().getTotal();
    cache.getMovieFrame(L"C:\\big.fake", 0, 7 * frameSeconds);
    cache.preload().worker().waitIdle();
    EXPECT_GT(cache.preload().getTotal(), before);
    // Once the hold is gone, frame 8 is not read ahead.
    EXPECT_EQ(media.videoReadsOf(L"C:\\big.fake|0|8"), 0);
}

TEST_F(ImageCacheTest, StreamingLastsWhileAnyHoldIsLeft)
{
    // Read-ahead of the next frame is what streaming adds to a get.
    const auto readsAhead = [this](int frame) {
        cache.getMovieFrame(L"C:\\a.fake", 0, double(frame) / FakeMedia::videoRate);
        cache.preload().worker().waitIdle();
        // True only when the next frame was read exactly once.
        return media.videoReadsOf(L"C:\\a.fake|0|" + std::to_wstring(frame + 1)) == 1;
    };
    auto exportHold = std::make_unique<Cache::ImageCache::StreamingHold>(cache);
    {
        // A one-shot render during the export.
        const Cache::ImageCache::StreamingHold oneShot(cache);
        // Inside the nested hold, the get of frame 0 reads frame 1 ahead.
        EXPECT_TRUE(readsAhead(0));
    }
    // Ending the one-shot hold leaves the export's hold, so streaming goes on.
    EXPECT_TRUE(cache.isStreaming());
    EXPECT_TRUE(readsAhead(2));
    exportHold.reset();
    EXPECT_FALSE(cache.isStreaming());
    // With no hold left, frame 4's get reads nothing ahead.
    EXPECT_FALSE(readsAhead(4));
}

TEST_F(ImageCacheTest, WhilePlaybackHoldsGrowthNewFramesTakeTheMemoryOfTheOldest)
{
    const auto get = [this](int frame) {
        cache.getMovieFrame(L"C:\\big.fake", 0, double(frame) / FakeMedia::videoRate);
        cache.preload().worker().waitIdle();
    };
    get(0);
    get(1);
    // Two frames are stored; the hold below freezes the total at this amount.
    const int64_t held = cache.preload().getTotal();
    ASSERT_GT(held, 0);
    {
        // The second argument is a floor, as the next test shows. It is 0 here, so the bound is
        // the total held when the hold begins.
        auto playback = std::make_unique<Cache::ImageCache::GrowthHold>(cache, 0);
        {
            // A hold that begins later keeps the first one's bound.
            const Cache::ImageCache::GrowthHold second(cache, 0);
            get(2);
        }
        get(3);
        get(4);
        // Frames 2, 3 and 4 came in, each evicting the oldest, so the total stays at two frames'
        // bytes.
        EXPECT_EQ(cache.preload().getTotal(), held);
        EXPECT_EQ(cache.preload().find({L"C:\\big.fake", 0}), nullptr) << "the oldest frame goes first";
        EXPECT_NE(cache.preload().find({L"C:\\big.fake", 4}), nullptr);
        // No read-ahead: that is an export's.
        EXPECT_EQ(media.videoReadsOf(L"C:\\big.fake|0|5"), 0);
        // A smaller setting still bounds it.
        cache.setCacheSize(0);
        // Size 0 empties the cache even under the hold.
        EXPECT_EQ(cache.preload().getEntryCount(), 0u);
        cache.setCacheSize(768);
    }
    // After playback the cache grows to its setting again.
    for (int frame = 5; frame < FakeMedia::frames; ++frame) {
        get(frame);
    }
    // The size-0 step left no entries, so every frame from 5 to the last is kept: frames - 5
    // entries.
    EXPECT_EQ(cache.preload().getEntryCount(), static_cast<size_t>(FakeMedia::frames - 5));
}

TEST_F(ImageCacheTest, APlaybackHoldOnASmallCacheKeepsItsFloor)
{
    // One big.fake frame: 512 by 256 pixels at 4 bytes each, the B8G8R8A8 size.
    const int64_t frameBytes = 512 * 256 * 4;
    // The cache is empty when this hold begins, so its floor of three frames is the bound.
    const Cache::ImageCache::GrowthHold playback(cache, 3 * frameBytes);
    for (int frame = 0; frame < FakeMedia::frames; ++frame) {
        cache.getMovieFrame(L"C:\\big.fake", 0, double(frame) / FakeMedia::videoRate);
    }
    cache.preload().worker().waitIdle();
    // Reading every frame leaves exactly three frames' bytes stored.
    EXPECT_EQ(cache.preload().getTotal(), 3 * frameBytes);
}
