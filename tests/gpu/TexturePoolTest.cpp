#include "support/GpuFixture.h"

#include "gpu/TexturePool.h"

#include <vector>

namespace {

constexpr uint32_t pooledTargetUsage = Gpu::BindShaderResource | Gpu::BindRenderTarget;

class TexturePoolTest : public GpuTest {};

TEST_F(TexturePoolTest, AReturnedTextureServesTheSameDescriptionAndReadsAsZeroAgain)
{
    Gpu::TexturePool pool(device());
    const uint64_t made = context().statistics().texturesCreated;
    Gpu::Texture* first = nullptr;
    {
        Gpu::PooledTexture texture = pool.acquire({4, 2, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
        first = texture.get();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        context().clearRenderTarget(*texture, red);
        EXPECT_EQ(readBytes(*texture)[0], 255);
    }
    EXPECT_EQ(pool.keptBytes(), 4u * 2u * 4u);
    // Another use or size is a new texture; the same description takes the kept one, cleared.
    const Gpu::PooledTexture other = pool.acquire({4, 2, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource});
    const Gpu::PooledTexture wider = pool.acquire({8, 2, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
    const Gpu::PooledTexture again = pool.acquire({4, 2, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
    EXPECT_EQ(again.get(), first);
    EXPECT_NE(other.get(), first);
    EXPECT_EQ(readBytes(*again), std::vector<uint8_t>(4 * 2 * 4, 0));
    EXPECT_EQ(context().statistics().texturesCreated, made + 3);
    EXPECT_EQ(pool.keptBytes(), 0u);
}

TEST_F(TexturePoolTest, WhatIsKeptStaysWithinTheBoundOldestFirst)
{
    // Room for two 16 x 16 RGBA8 textures (1 KiB each).
    Gpu::TexturePool pool(device(), 2048);
    std::vector<Gpu::Texture*> released;
    {
        std::vector<Gpu::PooledTexture> inUse;
        for (uint32_t width : {16u, 17u, 18u}) {
            inUse.push_back(pool.acquire({width, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage}));
        }
        // A read-back copy counts towards the same bound.
        Gpu::PooledStaging staging = pool.acquireStaging(16, 8, Gpu::Format::R8G8B8A8_UNORM);
        inUse.front().reset();
        staging.reset();
        EXPECT_EQ(pool.keptBytes(), 1024u + 512u);
        inUse.clear();
    }
    EXPECT_LE(pool.keptBytes(), 2048u);
    // The oldest went first: only the last one returned, 18 wide, is left.
    const uint64_t made = context().statistics().texturesCreated;
    const Gpu::PooledTexture kept = pool.acquire({18, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
    EXPECT_EQ(context().statistics().texturesCreated, made);
    const Gpu::PooledTexture dropped = pool.acquire({16, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
    EXPECT_EQ(context().statistics().texturesCreated, made + 1);
    // One larger than the whole bound is never kept.
    pool.acquire({64, 64, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage}).reset();
    EXPECT_LE(pool.keptBytes(), 2048u);
}

// A texture the GPU still uses would need an image of its own to be written on the CPU: one the GPU
// is done with serves first, though it went back earlier.
TEST_F(TexturePoolTest, ATextureTheGpuIsDoneWithServesBeforeOneStillInUse)
{
    Gpu::TexturePool pool(device());
    const Gpu::TextureDesc desc{16, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage};
    Gpu::PooledTexture done = pool.acquire(desc);
    Gpu::PooledTexture inUse = pool.acquire(desc);
    Gpu::Texture* doneTexture = done.get();
    Gpu::Texture* inUseTexture = inUse.get();
    auto target = makeTexture(16, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage);
    context().copyResource(*target, *done);
    context().finish();
    // Recorded, not submitted: the GPU has not done it.
    context().copyResource(*target, *inUse);
    done.reset();
    inUse.reset();
    Gpu::PooledTexture first = pool.acquire(desc);
    EXPECT_EQ(first.get(), doneTexture);
    // With none idle, the most recent one serves.
    EXPECT_EQ(pool.acquire(desc).get(), inUseTexture);
}

TEST_F(TexturePoolTest, ImagesATextureKeptAsideCountTowardsTheBound)
{
    Gpu::TexturePool pool(device());
    const std::vector<uint8_t> bytes(16 * 16 * 4, 0x33);
    size_t images = 0;
    {
        Gpu::PooledTexture texture = pool.acquire({16, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage});
        auto target = makeTexture(16, 16, Gpu::Format::R8G8B8A8_UNORM, pooledTargetUsage);
        // The second write meets the copy recorded after the first: written in place, it moves
        // the texture to an image of its own.
        context().updateTexture(*texture, bytes.data(), 0);
        context().copyResource(*target, *texture);
        context().updateTexture(*texture, bytes.data(), 0);
        context().finish();
        images = texture->imageCount();
        EXPECT_EQ(images, texture->texelsInPlace() != nullptr ? 2u : 1u);
    }
    EXPECT_EQ(pool.keptBytes(), images * 16 * 16 * 4);
}

} // namespace
