#include "support/GpuFixture.h"

TEST_F(GpuTest, DeviceIsCreatedOnTheSoftwareDriver)
{
    EXPECT_GE(device().capabilities().apiVersion, VK_API_VERSION_1_3);
    EXPECT_FALSE(device().capabilities().deviceName.empty());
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
        EXPECT_EQ(pixels[i], color[i % 4]) << i;
    }

    auto bytes = makeTexture(2, 2, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource | Gpu::BindRenderTarget);
    context().clearRenderTarget(*bytes, color);
    const std::vector<uint8_t> rgba = readBytes(*bytes);
    EXPECT_EQ(rgba[0], 64);
    EXPECT_EQ(rgba[1], 128);
    EXPECT_EQ(rgba[2], 191);
    EXPECT_EQ(rgba[3], 255);
}

TEST_F(GpuTest, NewTextureReadsZeroAndInitialDataRoundTrips)
{
    auto fresh = makeTexture(3, 2, Gpu::Format::R32_FLOAT, Gpu::BindShaderResource);
    for (float value : readFloats(*fresh)) {
        EXPECT_EQ(value, 0.0f);
    }
    const float data[6] = {1, 2, 3, 4, 5, 6};
    auto filled = makeTexture(3, 2, Gpu::Format::R32_FLOAT, Gpu::BindShaderResource, data);
    EXPECT_EQ(readFloats(*filled), std::vector<float>(data, data + 6));
}
