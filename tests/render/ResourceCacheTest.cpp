#include "render/ResourceCache.h"
#include "media/ResourceBuffer.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <memory>

using Render::ResourceCache;

namespace {

class ResourceCacheTest : public Direct3DTest {
protected:
    static std::shared_ptr<Media::ResourceBuffer> image(uint32_t width, uint32_t height)
    {
        return std::make_shared<Media::ResourceBuffer>(width, height);
    }
};

TEST_F(ResourceCacheTest, PutOfAPresentNameReplacesItAndCountsOnlyTheNewSize)
{
    ResourceCache cache(1000);
    const auto first = image(10, 10);
    const auto second = image(5, 5);
    cache.putBuffer("a", first, 100);
    cache.putBuffer("a", second, 25);
    EXPECT_EQ(cache.getTotal(), 25);
    EXPECT_EQ(cache.getCount(), 1u);
    EXPECT_EQ(cache.findBuffer("a"), second);
}

TEST_F(ResourceCacheTest, TheLeastRecentlyUsedGoFirstAndCallersKeepTheirImages)
{
    ResourceCache cache(300);
    const auto a = image(10, 10);
    cache.putBuffer("a", a, 100);
    cache.putBuffer("b", image(10, 10), 100);
    cache.putBuffer("c", image(10, 10), 100);
    // A hit makes "a" the most recently used, so "b" goes when "d" comes.
    EXPECT_EQ(cache.findBuffer("a"), a);
    cache.putBuffer("d", image(10, 10), 100);
    EXPECT_EQ(cache.findBuffer("b"), nullptr);
    EXPECT_NE(cache.findBuffer("c"), nullptr);
    EXPECT_EQ(cache.getTotal(), 300);
    // One entry larger than the limit empties the cache, itself included.
    const auto big = image(20, 20);
    cache.putBuffer("big", big, 400);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 0);
    EXPECT_TRUE(big->hasTexture());
}

TEST_F(ResourceCacheTest, WithLimitZeroEveryPutIsDroppedAtOnce)
{
    ResourceCache cache(0);
    const auto kept = cache.createBuffer("work", 8, 4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->width, 8u);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.findBuffer("work"), nullptr);
    // An empty entry of size 0 stays: the total is not above the limit.
    cache.putBuffer("empty", image(0, 0), 0);
    EXPECT_EQ(cache.getCount(), 1u);
}

TEST_F(ResourceCacheTest, FindingAnAbsentNameChangesNothing)
{
    ResourceCache cache(100);
    cache.putBuffer("a", image(2, 2), 4);
    EXPECT_EQ(cache.findBuffer("missing"), nullptr);
    EXPECT_EQ(cache.findBuffer(""), nullptr);
    EXPECT_EQ(cache.getCount(), 1u);
    EXPECT_EQ(cache.getTotal(), 4);
}

TEST_F(ResourceCacheTest, GetBufferMakesANewImageOnlyForAnotherSize)
{
    ResourceCache cache(1 << 20);
    const auto first = cache.createBuffer("tempbuffer", 16, 8);
    EXPECT_EQ(cache.createBuffer("tempbuffer", 16, 8), first);
    const auto resized = cache.createBuffer("tempbuffer", 8, 16);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->width, 8u);
    EXPECT_EQ(resized->height, 16u);
    EXPECT_EQ(cache.getTotal(), 128);
    // Sizes past the largest texture are clamped, and the clamped image is found again.
    const auto huge = cache.createBuffer("huge", 20000, 1);
    EXPECT_EQ(huge->width, Media::ResourceBuffer::maxSize);
    EXPECT_EQ(cache.createBuffer("huge", 20000, 1), huge);
}

TEST_F(ResourceCacheTest, MaskNamesAreLookedUpAsUtf8AfterTheStar)
{
    ResourceCache cache(1000);
    const auto mask = image(4, 4);
    cache.putBuffer("マスク", mask, 16);
    EXPECT_EQ(cache.findMaskBuffer(L"*マスク"), mask);
    EXPECT_EQ(cache.findMaskBuffer(L"マスク"), nullptr);
    EXPECT_EQ(cache.findMaskBuffer(L"*"), nullptr);
    EXPECT_EQ(cache.findMaskBuffer(L""), nullptr);
}

} // namespace
