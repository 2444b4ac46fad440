/*
 * Checks the texture cache built on the image cache. Textures are made once per picture and
 * shared, while copies are new textures owned by the caller. Each get and copy adds its texture's
 * bytes to a per-frame count that startFrame resets. A frame that reaches the size budget makes
 * the next frame's copies bypass the cache. Conversions run on a texture worker that takes the GPU
 * context lock only for the conversion itself.
 */
#include "cache/VramCache.h"

#include "cache/ImageCache.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/ResourceBuffer.h"
#include "support/Direct3DFixture.h"
#include "support/FakeMedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

class VramCacheTest : public Direct3DTest {
protected:
    FakeMedia media;
    std::unique_ptr<Plugin::InputService> input = makeFakeInputService(media);
    Event::EventService events;
    Cache::ImageCache images{*input, events};
    Cache::VramCache cache{images};
};

// A 4 by 2 texture at 8 bytes per pixel, the size of the small fake pictures.
constexpr int64_t smallBytes = 4 * 2 * 8;

} // namespace

TEST_F(VramCacheTest, TexturesAreMadeOncePerImageAndCopiesAreTheCallers)
{
    const auto shared = cache.getResource(L"C:\\a.fake");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(cache.getResource(L"C:\\a.fake"), shared);
    EXPECT_EQ(cache.preload().getTotal(), smallBytes);
    // The frame count adds every call's texture, so the second get, served from the cache, counts
    // too.
    EXPECT_EQ(cache.getFrameTextureBytes(), 2 * smallBytes);

    // Track 1 of the fake file: a picture whose bytes are all 10.
    const auto copy = cache.copyResource(L":1C:\\b.fake");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 4u);
    EXPECT_EQ(halfChannels(*copy), convertedChannels(10, 4, 2));
    EXPECT_EQ(cache.preload().getEntryCount(), 2u);
    // The copy also stored b's texture, hence two entries, and the count gained one more texture.
    EXPECT_EQ(cache.getFrameTextureBytes(), 3 * smallBytes);
    EXPECT_EQ(cache.getResource(L"C:\\missing.fake"), nullptr);
    EXPECT_EQ(cache.copyResource(L"C:\\missing.fake"), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
}

TEST_F(VramCacheTest, AFrameOverTheBudgetMakesTheNextFrameCopyAroundTheCache)
{
    // A setting of 1 makes a budget of 1 << 20 bytes.
    cache.setCacheSize(1);
    cache.startFrame();
    // 512 x 256 x 8 bytes: exactly the budget.
    ASSERT_NE(cache.copyResource(L"C:\\big.fake"), nullptr);
    // 512 x 256 x 8 = 1,048,576 bytes, exactly 1 << 20.
    EXPECT_EQ(cache.getFrameTextureBytes(), int64_t(1) << 20);
    cache.startFrame();
    // startFrame zeroes the count, but the frame just ended reached the budget, which decides how
    // the next copies go.
    EXPECT_EQ(cache.getFrameTextureBytes(), 0);

    const auto bypassed = cache.copyResource(L":2C:\\a.fake");
    ASSERT_NE(bypassed, nullptr);
    EXPECT_EQ(halfChannels(*bypassed), convertedChannels(20, 4, 2));
    // The bypassed copy was made without storing a texture.
    EXPECT_EQ(cache.preload().find({L":2C:\\a.fake", 0}), nullptr);
    // getResource still goes through the cache.
    ASSERT_NE(cache.getResource(L":2C:\\a.fake"), nullptr);
    EXPECT_NE(cache.preload().find({L":2C:\\a.fake", 0}), nullptr);
    // Both the copy and the get count toward this frame.
    EXPECT_EQ(cache.getFrameTextureBytes(), 2 * smallBytes);

    // A frame under the budget lets copies use the cache again.
    cache.startFrame();
    cache.copyResource(L"C:\\c.fake");
    // The last frame used 2 * smallBytes, under the budget, so copies are stored again.
    EXPECT_NE(cache.preload().find({L"C:\\c.fake", 0}), nullptr);
}

TEST_F(VramCacheTest, SizeZeroBuildsFreshTexturesAndRequestsPreloadThePicture)
{
    cache.setCacheSize(0);
    EXPECT_EQ(cache.getCacheSize(), 0);
    const auto first = cache.getResource(L"C:\\a.fake");
    const auto second = cache.getResource(L"C:\\a.fake");
    ASSERT_NE(first, nullptr);
    // Size 0 stores no texture, so each get builds a new one.
    EXPECT_NE(first, second);
    EXPECT_NE(cache.copyResource(L"C:\\a.fake"), nullptr);
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    EXPECT_EQ(cache.getFrameTextureBytes(), 3 * smallBytes);
    // One picture read served all three.
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 1);

    cache.requestResource(L"C:\\d.fake");
    images.preload().worker().waitIdle();
    // At size 0 a request still preloads the picture into the image cache.
    EXPECT_NE(images.preload().find({L"C:\\d.fake", 0}), nullptr);
}

TEST_F(VramCacheTest, RequestsPreloadPicturesOfTexturesNotYetMade)
{
    cache.requestResource(L"C:\\a.fake");
    images.preload().worker().waitIdle();
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 1);
    // The request only read the picture; no texture was made.
    EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    ASSERT_NE(cache.getResource(L"C:\\a.fake"), nullptr);
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 1);
    // The texture exists: a request reads nothing, even when the picture left the image cache.
    images.clear();
    cache.requestResource(L"C:\\a.fake");
    images.preload().worker().waitIdle();
    EXPECT_EQ(media.videoReadsOf(L"C:\\a.fake|0|0"), 1);
}

TEST_F(VramCacheTest, TheTextureWorkerHoldsTheGpuLockOnlyForItsConversion)
{
    media.videoGate = std::make_shared<Sync::Event>();
    std::shared_ptr<Media::ResourceBuffer> texture;
    // The renderer thread's get blocks because the gate holds the picture read.
    std::thread renderer([&] { texture = cache.getResource(L"C:\\a.fake"); });
    while (media.videoReadsOf(L"C:\\a.fake|0|0") == 0) {
        std::this_thread::yield();
    }
    // The texture worker waits for the picture: a render thread can take the context meanwhile.
    {
        // The lock can be taken while the worker waits for the picture, because the worker does
        // not hold it then.
        const auto lock = service().context->lock();
        media.videoGate->set();
        // Holding the lock delays the conversion, nothing more.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The conversion cannot store its texture while this block holds the lock.
        EXPECT_EQ(cache.preload().getEntryCount(), 0u);
    }
    renderer.join();
    EXPECT_NE(texture, nullptr);
}

TEST_F(VramCacheTest, ARenderTaskHoldingTheGpuLockLetsItGoWhileItWaitsForTheTexture)
{
    std::shared_ptr<Media::ResourceBuffer> texture;
    bool heldAfter = false;
    // The conversion runs on the texture worker and needs the lock this task holds.
    std::thread renderer([&] {
        // This thread holds the lock the conversion needs, so getResource must let it go while
        // waiting or the two would wait on each other.
        const Gpu::ContextLock lock(*service().context);
        texture = cache.getResource(L"C:\\a.fake");
        // The lock is taken back before getResource returns.
        heldAfter = Gpu::ContextLock::isHeld();
    });
    renderer.join();
    EXPECT_NE(texture, nullptr);
    EXPECT_TRUE(heldAfter);
}
