/*
 * Tests a size-limited cache of named image buffers. A put under a present name replaces that
 * entry, and a hit makes an entry the most recently used. After each put, the least recently used
 * entries go until the total is at or below the limit, and the new entry itself can go.
 * createBuffer reuses a found image only when its clamped width and height match, and it returns
 * its image even when the cache cannot keep it. putImage uploads a CPU picture and counts its
 * pixels. findMaskBuffer takes a wide name that starts with a star.
 */
#include "render/context/ResourceCache.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Render::ResourceCache;

namespace {

class ResourceCacheTest : public Direct3DTest {
protected:
    // Makes a buffer of the given pixel size; the size that putBuffer counts is passed to it
    // separately by each test.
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
    // The replaced entry's 100 leaves the total, so 25 remains and not 125.
    cache.putBuffer("a", second, 25);
    EXPECT_EQ(cache.getTotal(), 25);
    EXPECT_EQ(cache.getCount(), 1u);
    EXPECT_EQ(cache.findBuffer("a"), second);
}

TEST_F(ResourceCacheTest, TheLeastRecentlyUsedGoFirstAndCallersKeepTheirImages)
{
    ResourceCache cache(300);
    const auto a = image(10, 10);
    // Three entries of 100 fill the limit of 300 exactly, so nothing goes yet.
    cache.putBuffer("a", a, 100);
    cache.putBuffer("b", image(10, 10), 100);
    cache.putBuffer("c", image(10, 10), 100);
    // A hit makes "a" the most recently used, so "b" goes when "d" comes.
    EXPECT_EQ(cache.findBuffer("a"), a);
    // The total would be 400, over 300, so one entry of 100 goes: "b", the oldest after the hit on
    // "a".
    cache.putBuffer("d", image(10, 10), 100);
    EXPECT_EQ(cache.findBuffer("b"), nullptr);
    EXPECT_NE(cache.findBuffer("c"), nullptr);
    EXPECT_EQ(cache.getTotal(), 300);
    // One entry larger than the limit empties the cache, itself included.
    const auto big = image(20, 20);
    // The total becomes 700, and even alone 400 is over 300, so "c", "a", "d" and then "big" all
    // go.
    cache.putBuffer("big", big, 400);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.getTotal(), 0);
    // The caller's shared pointer still holds the dropped image and its texture.
    EXPECT_TRUE(big->hasTexture());
}

TEST_F(ResourceCacheTest, WithLimitZeroEveryPutIsDroppedAtOnce)
{
    ResourceCache cache(0);
    // 8 x 4 counts 32, above the limit of 0, so the entry goes at once, yet the caller still gets
    // the image.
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
    // The empty name is an ordinary missing key here.
    EXPECT_EQ(cache.findBuffer(""), nullptr);
    EXPECT_EQ(cache.getCount(), 1u);
    EXPECT_EQ(cache.getTotal(), 4);
}

TEST_F(ResourceCacheTest, CreateBufferMakesANewImageOnlyForAnotherSize)
{
    ResourceCache cache(1 << 20);
    const auto first = cache.createBuffer("tempbuffer", 16, 8);
    // The same name with the same width and height gives back the same image.
    EXPECT_EQ(cache.createBuffer("tempbuffer", 16, 8), first);
    // Swapped dimensions have the same area, but they still count as another size.
    const auto resized = cache.createBuffer("tempbuffer", 8, 16);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->width, 8u);
    EXPECT_EQ(resized->height, 16u);
    // The 8 x 16 image replaced the 16 x 8 one under the same name, so the total is 128 and not
    // 256.
    EXPECT_EQ(cache.getTotal(), 128);
    // Sizes past the largest texture are clamped, and the clamped image is found again.
    const auto huge = cache.createBuffer("huge", 20000, 1);
    EXPECT_EQ(huge->width, Media::ResourceBuffer::maxSize);
    // The second call asks for 20000 again and still matches, so the size is clamped before it is
    // compared.
    EXPECT_EQ(cache.createBuffer("huge", 20000, 1), huge);
}

TEST_F(ResourceCacheTest, TheMostRecentlyUsedEntriesStayWithinTheLimit)
{
    struct Case {
        const char* what;
        int limit;
        std::vector<int64_t> sizes;
        // Indexes of the entries left, in the order they were put.
        std::vector<size_t> kept;
    };
    // Trace of "entries after a too large one stay": 10 stays, then 101 makes 111, so 10 and then
    // 101 go, leaving 0, and 20 then stays. With limit 0, the 5 drops both earlier entries and the
    // last 0 stays.
    const Case cases[] = {
        {"limit 0 keeps only empty entries put after the last drop", 0, {0, 5, 0}, {2}},
        {"exactly the limit", 100, {40, 60}, {0, 1}},
        {"one past the limit drops the oldest", 100, {40, 60, 1}, {1, 2}},
        {"an entry over the limit goes after every other", 100, {10, 20, 101}, {}},
        {"entries after a too large one stay", 100, {10, 101, 20}, {2}},
        {"many small entries keep the newest",
         10,
         std::vector<int64_t>(25, 1),
         {15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"one entry of exactly the limit", 100, {100}, {0}},
    };
    for (const Case& c : cases) {
        ResourceCache cache(c.limit);
        std::vector<std::shared_ptr<Media::ResourceBuffer>> images;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Each entry gets its own image, so pointer equality tells which entry survived.
            images.push_back(std::make_shared<Media::ResourceBuffer>());
            cache.putBuffer("e" + std::to_string(i), images.back(), c.sizes[i]);
            // The limit must hold after every single put, not only at the end.
            EXPECT_LE(cache.getTotal(), c.limit) << c.what << " after " << i;
        }
        int64_t total = 0;
        for (size_t i : c.kept) {
            total += c.sizes[i];
        }
        EXPECT_EQ(cache.getTotal(), total) << c.what;
        EXPECT_EQ(cache.getCount(), c.kept.size()) << c.what;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
            EXPECT_EQ(cache.findBuffer("e" + std::to_string(i)), kept ? images[i] : nullptr) << c.what << " " << i;
        }
    }
}

TEST_F(ResourceCacheTest, ThousandsOfEntriesAreLookedUpAndDroppedInOrder)
{
    // Every put past the limit drops exactly the oldest entry; a hit saves an old entry from it.
    constexpr int limit = 5000;
    // Each put is size 1, so past 5000 entries every put drops exactly one entry.
    constexpr int count = 200000;
    ResourceCache cache(limit);
    const auto image = std::make_shared<Media::ResourceBuffer>();
    const auto saved = std::make_shared<Media::ResourceBuffer>();
    // "saved" goes in first, so it is the oldest unless a hit refreshes it.
    cache.putBuffer("saved", saved, 1);
    for (int i = 0; i < count; ++i) {
        cache.putBuffer(std::to_string(i), image, 1);
        // A hit every 2500 puts comes before 4999 newer entries can pile up above "saved", so it
        // never becomes the oldest.
        if (i % (limit / 2) == 0) {
            ASSERT_EQ(cache.findBuffer("saved"), saved) << i;
        }
    }
    // The last hit is at 197500, so 5000 entries remain: "saved" and 195001 to 199999. That is why
    // 195000 is gone and 195001 is present.
    EXPECT_EQ(cache.getCount(), size_t(limit));
    EXPECT_EQ(cache.getTotal(), limit);
    EXPECT_EQ(cache.findBuffer(std::to_string(count - limit)), nullptr);
    EXPECT_EQ(cache.findBuffer(std::to_string(count - limit + 1)), image);
    EXPECT_EQ(cache.findBuffer(std::to_string(count - 1)), image);
}

TEST_F(ResourceCacheTest, CreateBufferKeepsAFoundImagesPixelsAndReturnsOneTooLargeToKeep)
{
    ResourceCache cache(100);
    // 5 x 4 counts 20, within the limit of 100.
    const auto first = cache.createBuffer("cache:a", 5, 4);
    const float red[4] = {1, 0, 0, 1};
    first->clear(red);
    // The reused image keeps the red it was cleared to; it is not recreated or cleared again.
    ASSERT_EQ(cache.createBuffer("cache:a", 5, 4), first);
    EXPECT_EQ(readHalfPixels(service(), *first->getTexture()), std::vector<Pixel>(20, Pixel{1, 0, 0, 1}));
    EXPECT_EQ(cache.getTotal(), 20);
    // 20 x 10 is over the limit: the caller gets it with its texture, the cache keeps nothing.
    const auto big = cache.createBuffer("cache:big", 20, 10);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->hasTexture());
    EXPECT_EQ(big->width, 20u);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.findBuffer("cache:big"), nullptr);
    EXPECT_EQ(cache.findBuffer("cache:a"), nullptr);
}

TEST_F(ResourceCacheTest, PutImageUploadsThePictureAndCountsItsPixels)
{
    ResourceCache cache(1000);
    // Top row red, green; bottom row blue, white, as B, G, R, A bytes.
    auto picture = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 2, 2);
    const uint8_t bytes[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    for (uint32_t row = 0; row < 2; ++row) {
        // Each row is 8 bytes, two pixels of 4 bytes, copied through row().
        std::memcpy(picture->row(row), bytes + row * 8, 8);
    }
    const auto image = cache.putImage("cache:p", *picture);
    ASSERT_TRUE(image->hasTexture());
    EXPECT_EQ(cache.findBuffer("cache:p"), image);
    // A 2 x 2 picture counts 4, one per pixel.
    EXPECT_EQ(cache.getTotal(), 4);
    const std::vector<Pixel> expected = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // The readback lists pixels row by row from the top left in R, G, B, A order, so the B, G, R,
    // A bytes come back swapped.
    EXPECT_EQ(readHalfPixels(service(), *image->getTexture()), expected);
}

TEST_F(ResourceCacheTest, MaskNamesAreLookedUpAsUtf8AfterTheStar)
{
    ResourceCache cache(1000);
    const auto mask = image(4, 4);
    // The entry goes in under its narrow UTF-8 name.
    cache.putBuffer("マスク", mask, 16);
    // The wide lookup drops the leading star and converts the rest to UTF-8 to find the entry.
    EXPECT_EQ(cache.findMaskBuffer(L"*マスク"), mask);
    EXPECT_EQ(cache.findMaskBuffer(L"マスク"), nullptr);
    // A star alone leaves an empty name, and a name without a star is not looked up, so both give
    // nothing.
    EXPECT_EQ(cache.findMaskBuffer(L"*"), nullptr);
    EXPECT_EQ(cache.findMaskBuffer(L""), nullptr);
}

} // namespace
