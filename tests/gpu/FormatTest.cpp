#include "support/GpuFixture.h"

// Formats without a Vulkan equivalent read in shaders and back on the CPU as Direct3D gives them.
TEST_F(GpuTest, EmulatedFormatsSampleAndReadBackAsTheirDirect3DFormats)
{
    auto shader = compilePixel(R"(
        Texture2D<float4> texture0 : register(t0);
        float4 main(float4 pos : SV_Position) : SV_Target { return texture0.Load(int3(pos.xy, 0)); })");
    struct Case {
        Gpu::Format format;
        std::vector<uint8_t> bytes; // 2 x 1 pixels in the caller's layout
        float expected[2][4];
    };
    const Case cases[] = {
        {Gpu::Format::A8_UNORM, {51, 255}, {{0, 0, 0, 0.2f}, {0, 0, 0, 1}}},
        // Y0 Cb Y1 Cr: each pixel samples as (Cb, Y, Cr, 1).
        {Gpu::Format::G8R8_G8B8_UNORM, {255, 51, 0, 102}, {{0.2f, 1, 0.4f, 1}, {0.2f, 0, 0.4f, 1}}},
        {Gpu::Format::B8G8R8X8_UNORM, {0, 0, 255, 7, 255, 0, 0, 0}, {{1, 0, 0, 1}, {0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        auto texture = makeTexture(2, 1, c.format, Gpu::BindShaderResource, c.bytes.data());
        auto target =
            makeTexture(2, 1, Gpu::Format::R32G32B32A32_FLOAT, Gpu::BindShaderResource | Gpu::BindRenderTarget);
        context().setShaderResource(Gpu::ShaderStage::Pixel, 0, texture.get());
        drawQuad(*shader, *target);
        context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
        const std::vector<float> pixels = readFloats(*target);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(pixels[i], c.expected[i / 4][i % 4], 1e-3) << "format " << int(c.format) << " value " << i;
        }
        std::vector<uint8_t> back = readBytes(*texture);
        if (c.format == Gpu::Format::B8G8R8X8_UNORM) {
            EXPECT_EQ(back, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
        } else {
            EXPECT_EQ(back, c.bytes) << "format " << int(c.format);
        }
    }
}

// A mask render target keeps only alpha, as an A8 target does.
TEST_F(GpuTest, AlphaMaskTargetKeepsAlphaOnly)
{
    auto shader = compilePixel("float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 1, 1, 0.6); }");
    auto mask = makeTexture(2, 2, Gpu::Format::A8_UNORM, Gpu::BindShaderResource | Gpu::BindRenderTarget);
    drawQuad(*shader, *mask);
    for (uint8_t value : readBytes(*mask)) {
        EXPECT_EQ(value, 153);
    }
}
