#include "support/GpuFixture.h"

#include <algorithm>

namespace {

constexpr uint32_t memoryTestUsage = Gpu::BindShaderResource | Gpu::BindRenderTarget;
constexpr VkDeviceSize mebibyte = 1ull << 20;

class TextureMemoryTest : public GpuTest {
protected:
    // One submission that completes: what was retired before it is let go. A clear is made at
    // the texture's next use, here a copy.
    void submitOnce()
    {
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        context().clearRenderTarget(*small, grey);
        context().copyResource(*copy, *small);
        context().finish();
    }

    // What earlier tests left goes once enough submissions passed.
    void drain()
    {
        for (int i = 0; i < 100 && device().keptTextureMemory() != 0; ++i) {
            submitOnce();
        }
        ASSERT_EQ(device().keptTextureMemory(), 0u);
    }

    // A large RGBA8 texture cleared to red, then released.
    void retireRed(uint32_t width, uint32_t height)
    {
        auto texture = makeTexture(width, height, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        context().clearRenderTarget(*texture, red);
        context().copyRegion(*small, 0, 0, *texture, Gpu::Box{0, 0, 4, 4});
        texture.reset();
        submitOnce();
    }

    std::unique_ptr<Gpu::Texture> small = makeTexture(4, 4, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
    std::unique_ptr<Gpu::Texture> copy = makeTexture(4, 4, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
};

// The driver may pad a texture's memory a little.
void expectAbout(VkDeviceSize kept, VkDeviceSize size)
{
    EXPECT_GE(kept, size);
    EXPECT_LT(kept, size + mebibyte);
}

TEST_F(TextureMemoryTest, ALargeTexturesMemoryServesTheNextThatFitsAndReadsAsZero)
{
    drain();
    retireRed(4096, 4352);
    expectAbout(device().keptTextureMemory(), 68 * mebibyte);
    // Smaller, down to half: the same memory, holding nothing of the last picture.
    auto next = makeTexture(4096, 2200, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
    EXPECT_EQ(device().keptTextureMemory(), 0u);
    const std::vector<uint8_t> bytes = readBytes(*next);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
    next.reset();
    submitOnce();
    // Less than half of it, or one too small to be worth keeping, takes fresh memory.
    expectAbout(device().keptTextureMemory(), 68 * mebibyte);
    auto lessThanHalf = makeTexture(4096, 2100, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
    auto tooSmall = makeTexture(4096, 1024, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage);
    expectAbout(device().keptTextureMemory(), 68 * mebibyte);
}

TEST_F(TextureMemoryTest, KeptMemoryNoTextureTakesGoesAfterAFewFramesOfSubmissions)
{
    drain();
    retireRed(4096, 2048);
    expectAbout(device().keptTextureMemory(), 32 * mebibyte);
    // Small textures come and go meanwhile without taking it.
    const auto frameOfSmallTextures = [&] {
        makeTexture(64, 64, Gpu::Format::R8G8B8A8_UNORM, memoryTestUsage).reset();
        submitOnce();
    };
    for (int i = 0; i < 10; ++i) {
        frameOfSmallTextures();
    }
    expectAbout(device().keptTextureMemory(), 32 * mebibyte);
    for (int i = 0; i < 100 && device().keptTextureMemory() != 0; ++i) {
        frameOfSmallTextures();
    }
    EXPECT_EQ(device().keptTextureMemory(), 0u);
}

} // namespace
