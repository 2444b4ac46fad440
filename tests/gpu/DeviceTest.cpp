/*
 * Checks the device and basic texture behaviour on the software driver: reported capabilities,
 * clears read back in each render target format, zero-filled new textures, initial data, and how a
 * clear that comes before a draw is folded into that draw's pass. Expected bytes are worked out
 * per format from the clear colour. Each row's one-texel pattern repeats once for every texel of a
 * 3 x 2 texture.
 */
#include "support/GpuFixture.h"

#include "gpu/TexturePool.h"

#include <cstring>
#include <initializer_list>
#include <vector>

TEST_F(GpuTest, DeviceIsCreatedOnTheSoftwareDriver)
{
    EXPECT_GE(device().capabilities().apiVersion, VK_API_VERSION_1_3);
    EXPECT_FALSE(device().capabilities().deviceName.empty());
    // At least 16384 texels per side of a 2D image.
    EXPECT_GE(device().capabilities().maxImageDimension2D, 16384u);
}

TEST_F(GpuTest, ClearReadsBackInEveryWorkingFormat)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    auto target = makeTexture(5, 3, Gpu::Format::R16G16B16A16_FLOAT, Gpu::BindShaderResource | Gpu::BindRenderTarget);
    context().clearRenderTarget(*target, color);
    const std::vector<float> pixels = readFloats(*target);
    ASSERT_EQ(pixels.size(), 5u * 3u * 4u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // i % 4 picks the channel, since pixels holds four floats per texel.
        EXPECT_EQ(pixels[i], color[i % 4]) << i;
    }

    auto bytes = makeTexture(2, 2, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource | Gpu::BindRenderTarget);
    context().clearRenderTarget(*bytes, color);
    const std::vector<uint8_t> rgba = readBytes(*bytes);
    // Unorm bytes round to nearest: 0.25 x 255 = 63.75 gives 64, 0.5 x 255 = 127.5 gives 128, and
    // 0.75 x 255 = 191.25 gives 191.
    EXPECT_EQ(rgba[0], 64);
    EXPECT_EQ(rgba[1], 128);
    EXPECT_EQ(rgba[2], 191);
    EXPECT_EQ(rgba[3], 255);

    // Every format a render target can have, against the caller's layout worked out here: unorm
    // and snorm rounded to nearest, emulated formats as Direct3D reads them back. Halves get
    // quarters, which they hold exactly (the driver may round or truncate others).
    const float fifths[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float quarters[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Copies the values' bytes as they lie in memory, which gives the per-texel byte pattern for
    // float and 16-bit formats.
    const auto floatsOf = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), std::data(values), bytes.size());
        return bytes;
    };
    const auto wordsOf = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), std::data(values), bytes.size());
        return bytes;
    };
    const struct {
        // color is the row's clear colour and pixel is one texel's expected bytes. For example,
        // 0.2 reads as 51 in 8-bit unorm, as 13107 in 16-bit unorm, and as 0.2 x 32767 = 6553.4,
        // so 6553, in 16-bit snorm. The BGR formats store blue first, and X reads as 255.
        Gpu::Format format;
        const float* color;
        std::vector<uint8_t> pixel;
    } formats[] = {
        {Gpu::Format::R32G32B32A32_FLOAT, fifths, floatsOf({0.2f, 0.4f, 0.6f, 0.8f})},
        {Gpu::Format::R32G32_FLOAT, fifths, floatsOf({0.2f, 0.4f})},
        {Gpu::Format::R32_FLOAT, fifths, floatsOf({0.2f})},
        {Gpu::Format::R16G16B16A16_FLOAT, quarters, wordsOf({0x3400, 0x3800, 0x3a00, 0x3c00})},
        {Gpu::Format::R16G16B16A16_UNORM, fifths, wordsOf({13107, 26214, 39321, 52428})},
        {Gpu::Format::R16G16B16A16_SNORM, fifths, wordsOf({6553, 13107, 19660, 26214})},
        {Gpu::Format::R8G8B8A8_UNORM, fifths, {51, 102, 153, 204}},
        {Gpu::Format::B8G8R8A8_UNORM, fifths, {153, 102, 51, 204}},
        {Gpu::Format::B8G8R8X8_UNORM, fifths, {153, 102, 51, 255}},
        {Gpu::Format::A8_UNORM, fifths, {204}},
    };
    for (const auto& row : formats) {
        const char* name = Gpu::formatInfo(row.format).name;
        // Every listed format must be usable as a 2D texture on this device, or the row stops
        // there.
        ASSERT_TRUE(device().supportsTexture2D(row.format)) << name;
        auto texture = makeTexture(3, 2, row.format, Gpu::BindShaderResource | Gpu::BindRenderTarget);
        context().clearRenderTarget(*texture, row.color);
        const std::vector<uint8_t> read = readBytes(*texture);
        // A 3 x 2 texture holds six texels, so the read must be six copies of pixel.
        ASSERT_EQ(read.size(), row.pixel.size() * 6) << name;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], row.pixel[i % row.pixel.size()]) << name << " byte " << i;
        }
    }
}

TEST_F(GpuTest, NewTextureReadsZeroAndInitialDataRoundTrips)
{
    auto fresh = makeTexture(3, 2, Gpu::Format::R32_FLOAT, Gpu::BindShaderResource);
    // A texture made without data reads as all zeros.
    for (float value : readFloats(*fresh)) {
        EXPECT_EQ(value, 0.0f);
    }
    const float data[6] = {1, 2, 3, 4, 5, 6};
    auto filled = makeTexture(3, 2, Gpu::Format::R32_FLOAT, Gpu::BindShaderResource, data);
    EXPECT_EQ(readFloats(*filled), std::vector<float>(data, data + 6));
}

// A clear followed by a draw into the texture becomes that pass's load: what the draw blends onto
// is the clear colour, with the same emulated channels as a clear command; a clear never used
// before the texture goes back to its pool leaves nothing for the next user.
TEST_F(GpuTest, ClearBeforeADrawIsWhatTheDrawBlendsOnto)
{
    auto addFifth =
        compilePixel("float4 main(float4 p : SV_Position) : SV_Target { return float4(0.2, 0.2, 0.2, 0.2); }");
    // Adds the shader's output to what is already in the target, alpha included.
    static const Gpu::BlendState additive(
        Gpu::BlendDesc{1, Gpu::Blend::One, Gpu::Blend::One, Gpu::BlendOp::Add, Gpu::Blend::One, Gpu::Blend::One});
    // Adding 0.2 to each channel gives 0.4, 0.6, 0.8 and 0.6, which are 102, 153, 204 and 153 in
    // 8-bit unorm. The BGRX row stores blue first and reads X as 255, and the A8 row keeps only
    // alpha.
    const float clearColor[4] = {0.2f, 0.4f, 0.6f, 0.4f};
    const struct {
        Gpu::Format format;
        std::vector<uint8_t> pixel;
    } formats[] = {
        {Gpu::Format::R8G8B8A8_UNORM, {102, 153, 204, 153}},
        {Gpu::Format::B8G8R8X8_UNORM, {204, 153, 102, 255}},
        {Gpu::Format::A8_UNORM, {153}},
    };
    for (const auto& row : formats) {
        const char* name = Gpu::formatInfo(row.format).name;
        auto target = makeTexture(3, 2, row.format, Gpu::BindShaderResource | Gpu::BindRenderTarget);
        // Something drawn before the clear must not show through it.
        drawQuad(*addFifth, *target);
        context().clearRenderTarget(*target, clearColor);
        // Blends onto the clear colour, not onto the first draw's 0.2, so the clear replaces what
        // was drawn before it.
        drawQuad(*addFifth, *target, &additive);
        const std::vector<uint8_t> read = readBytes(*target);
        ASSERT_EQ(read.size(), row.pixel.size() * 6) << name;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], row.pixel[i % row.pixel.size()]) << name << " byte " << i;
        }
    }

    Gpu::TexturePool pool(device());
    const Gpu::TextureDesc desc{4, 2, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource | Gpu::BindRenderTarget};
    {
        // Goes back to the pool at the end of the block with its clear never used by a draw.
        Gpu::PooledTexture cleared = pool.acquire(desc);
        context().clearRenderTarget(*cleared, clearColor);
    }
    // The draw onto this texture must find zeros, not the earlier clear colour, so 0 + 0.2 reads
    // as 51 in every byte of the 4 x 2 texture.
    Gpu::PooledTexture again = pool.acquire(desc);
    drawQuad(*addFifth, *again, &additive);
    EXPECT_EQ(readBytes(*again), std::vector<uint8_t>(4 * 2 * 4, 51));
}
