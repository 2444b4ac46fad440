#include "cache/CacheService.h"

#include "event/EventService.h"
#include "support/FakeMedia.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST(CacheService, CancelPreloadDropsEveryCachesQueuedLoadsAndWaitsForTheRunningOnes)
{
    FakeMedia media;
    const auto input = makeFakeInputService(media);
    Event::EventService events;
    Cache::CacheService service(*input, events);
    EXPECT_EQ(&Cache::PictureExchangeBuffer::get(), &Cache::PictureExchangeBuffer::get());

    media.videoGate = std::make_shared<Sync::Event>();
    media.audioGate = std::make_shared<Sync::Event>();
    Cache::ImageCache& images = service.getImageCache();
    Cache::AudioCache& audio = service.getAudioCache();
    images.requestImage(L"C:\\a.fake");
    audio.requestAudioBlocks(L"C:\\s.fake", 0, {0, 8}, 4, 0.0, 1.0);
    while (media.videoReadsOf(L"C:\\a.fake|0|0") == 0 || media.audioReadsOf(L"C:\\s.fake|0|0") == 0) {
        std::this_thread::yield();
    }
    images.requestImage(L"C:\\b.fake");
    audio.requestAudioBlocks(L"C:\\s.fake", 0, {9, 8}, 10, 0.0, 1.0);
    std::shared_ptr<Media::ImageBuffer> waited = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 1, 1);
    std::thread reader([&] { waited = images.getImage(L"C:\\c.fake"); });
    // A get marks its key pending before it queues the load: wait for b and c in the queue, or the
    // image count below could be met by b alone, before the cancel.
    while (images.preload().getPendingCount() != 3 || images.preload().worker().getQueuedCount() != 2) {
        std::this_thread::yield();
    }

    std::thread canceller([&] { service.cancelPreload(); });
    // Each cache in turn: its queue is emptied, then only the marker of the wait for the running
    // load is queued.
    while (audio.preload().worker().getQueuedCount() != 1) {
        std::this_thread::yield();
    }
    media.audioGate->set();
    while (images.preload().worker().getQueuedCount() != 1) {
        std::this_thread::yield();
    }
    media.videoGate->set();
    canceller.join();
    reader.join();
    EXPECT_EQ(waited, nullptr);
    EXPECT_EQ(media.videoReadsOf(L"C:\\b.fake|0|0"), 0);
    EXPECT_EQ(media.audioReadsOf(L"C:\\s.fake|0|1"), 0);
    EXPECT_EQ(images.preload().getPendingCount(), 0u);
    EXPECT_EQ(audio.preload().getPendingCount(), 0u);
    // The running loads finished and were kept.
    EXPECT_NE(images.preload().find({L"C:\\a.fake", 0}), nullptr);
    EXPECT_NE(audio.preload().find({L"C:\\s.fake", 0}), nullptr);
}
