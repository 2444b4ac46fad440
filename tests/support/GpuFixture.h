#pragma once

#include "gpu/Context.h"
#include "gpu/Device.h"
#include "gpu/QuadGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// One device for the whole test program: creating a Vulkan device per test would dominate the run.
class GpuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!sharedDevice) {
            sharedDevice = std::make_unique<Gpu::Device>();
            sharedQuad = std::make_unique<Gpu::QuadGeometry>(*sharedDevice);
        }
    }

    Gpu::Device& device() { return *sharedDevice; }
    Gpu::Context& context() { return sharedDevice->immediateContext(); }
    const Gpu::QuadGeometry& quad() { return *sharedQuad; }

    std::unique_ptr<Gpu::Texture> makeTexture(uint32_t width, uint32_t height, Gpu::Format format, uint32_t bind,
                                              const void* data = nullptr)
    {
        return std::make_unique<Gpu::Texture>(device(), Gpu::TextureDesc{width, height, format, bind}, data);
    }

    // Float pixels of an R32G32B32A32 / R16G16B16A16 / R32 texture, row-major, 4 (or 1) per pixel.
    std::vector<float> readFloats(const Gpu::Texture& texture);
    std::vector<uint8_t> readBytes(const Gpu::Texture& texture);

    // Draws a full-target quad with the pixel shader (its quad kind decides the vertex shader).
    void drawQuad(const Gpu::PixelShader& shader, Gpu::Texture& target, const Gpu::BlendState* blend = nullptr,
                  const float* blendFactor = nullptr);

    std::unique_ptr<Gpu::PixelShader> compilePixel(const char* text)
    {
        return Gpu::PixelShader::compile(device(), "test.hlsl", text, "main");
    }

    static std::unique_ptr<Gpu::Device> sharedDevice;
    static std::unique_ptr<Gpu::QuadGeometry> sharedQuad;
};

// Defined with the pixel tables (PixelTable.cpp).
float halfToFloat(uint16_t half);
