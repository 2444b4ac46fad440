/*
 * Compiles small HLSL pixel and compute shaders through the device and checks what they draw or
 * write. The cases cover constant buffers and textures bound to the pixel stage, loads outside a
 * texture or from an empty slot, the quad kind read from a pixel shader's inputs, compiler errors,
 * and buffer resources the layer refuses. Each test binds its inputs on the fixture's context,
 * draws with drawQuad or dispatches, and unbinds what it bound. It then reads the target back as
 * floats and compares it with values worked out on the CPU.
 */
#include "support/GpuFixture.h"

#include "gpu/ShaderCompiler.h"
#include "system/Exception.h"

#include <cmath>
#include <string>

namespace {

// Targets in these tests are both drawn into and, through readFloats, read back.
constexpr uint32_t shaderTargetUsage = Gpu::BindShaderResource | Gpu::BindRenderTarget;

// Four floats per pixel, row by row: (x, y, x + y, 1). Pixel (1, 2) holds (1, 2, 3, 1), so every
// channel tells where it came from.
std::vector<float> gradient(uint32_t width, uint32_t height)
{
    std::vector<float> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            pixels.insert(pixels.end(), {float(x), float(y), float(x + y), 1.0f});
        }
    }
    return pixels;
}

} // namespace

TEST_F(GpuTest, CompiledPixelShaderWithConstantsDrawsOverTexture)
{
    auto shader = compilePixel(R"(
        Texture2D<float4> texture0 : register(t0);
        cbuffer Constant : register(b0) { float4 scale; float4 offset; };
        float4 main(float4 pos : SV_Position) : SV_Target {
            return texture0.Load(int3(pos.xy, 0)) * scale + offset;
        })");
    // A shader whose only input is SV_Position is drawn with the position-only quad.
    ASSERT_EQ(shader->quadKind(), Gpu::QuadKind::Position);
    const std::vector<float> source = gradient(4, 3);
    auto texture = makeTexture(4, 3, Gpu::Format::R32G32B32A32_FLOAT, Gpu::BindShaderResource, source.data());
    auto target = makeTexture(4, 3, Gpu::Format::R32G32B32A32_FLOAT, shaderTargetUsage);
    // Scale (2, 3, 0.5, 1) is followed by offset (1, 0, 0, -0.5), so gradient pixel (1, 2), which
    // is (1, 2, 3, 1), becomes (3, 6, 1.5, 0.5).
    const float constants[8] = {2, 3, 0.5f, 1, 1, 0, 0, -0.5f};
    Gpu::Buffer buffer(Gpu::BufferKind::Constant, sizeof(constants), constants);
    context().setConstantBuffer(Gpu::ShaderStage::Pixel, 0, &buffer);
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, texture.get());
    drawQuad(*shader, *target);
    // The buffer is snapshotted per draw: a later update must not change what was drawn.
    const float other[8] = {};
    context().updateBuffer(buffer, other);
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);

    const std::vector<float> pixels = readFloats(*target);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Channel i % 4 picks the scale and the offset, as the cbuffer lays them out one after the
        // other.
        EXPECT_FLOAT_EQ(pixels[i], source[i] * constants[i % 4] + constants[4 + i % 4]) << i;
    }
}

TEST_F(GpuTest, LoadsOutsideTheTextureAndFromUnboundSlotsReadZero)
{
    auto shader = compilePixel(R"(
        Texture2D<float4> texture0 : register(t0);
        Texture2D<float4> texture1 : register(t1);
        cbuffer Constant : register(b0) { int2 offset; };
        float4 main(float4 pos : SV_Position) : SV_Target {
            return texture0.Load(int3(int2(pos.xy) + offset, 0)) + texture1.Load(int3(pos.xy, 0));
        })");
    // Every texel of texture0 is 1 in all four channels, so a pixel reads 1 only where its shifted
    // load lands inside the texture.
    const std::vector<float> source(4 * 4 * 4, 1.0f);
    auto texture = makeTexture(4, 4, Gpu::Format::R32G32B32A32_FLOAT, Gpu::BindShaderResource, source.data());
    auto target = makeTexture(4, 4, Gpu::Format::R32G32B32A32_FLOAT, shaderTargetUsage);
    // Only the first two ints are the shader's offset; the four together fill one 16-byte constant
    // register.
    const int32_t offset[4] = {2, -3, 0, 0};
    Gpu::Buffer buffer(Gpu::BufferKind::Constant, sizeof(offset), offset);
    context().setConstantBuffer(Gpu::ShaderStage::Pixel, 0, &buffer);
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, texture.get());
    // Slot 1 is left empty on purpose: its load must add zero.
    context().setShaderResource(Gpu::ShaderStage::Pixel, 1, nullptr);
    drawQuad(*shader, *target);
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);

    const std::vector<float> pixels = readFloats(*target);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // The load reads (x + 2, y - 3), which stays inside only for x below 2 and y = 3. For
            // example, (1, 3) reads (3, 0) and gets 1, while (2, 3) reads (4, 0) and gets 0.
            const bool inside = x + 2 < 4 && y >= 3;
            for (uint32_t c = 0; c < 4; ++c) {
                EXPECT_EQ(pixels[(y * 4 + x) * 4 + c], inside ? 1.0f : 0.0f) << x << "," << y;
            }
        }
    }
}

TEST_F(GpuTest, InputSignatureChoosesTheQuadDraw)
{
    struct Case {
        const char* source;
        Gpu::QuadKind expected;
    };
    // Only SV_Position alone, or SV_Position with one TEXCOORD, matches a quad. Another input, an
    // extra input or a missing SV_Position gives None.
    const Case cases[] = {
        {"float4 main(float4 p : SV_Position) : SV_Target { return p; }", Gpu::QuadKind::Position},
        {"float4 main(float4 p : SV_Position, float2 uv : TEXCOORD) : SV_Target { return float4(uv, p.xy); }",
         Gpu::QuadKind::PositionTexcoord},
        {"float4 main(float4 p : SV_Position, float4 c : COLOR) : SV_Target { return c; }", Gpu::QuadKind::None},
        {"float4 main(float4 p : SV_Position, float2 uv : TEXCOORD, float3 n : NORMAL) : SV_Target"
         " { return float4(n, uv.x); }",
         Gpu::QuadKind::None},
        {"float4 main(float2 uv : TEXCOORD) : SV_Target { return float4(uv, 0, 1); }", Gpu::QuadKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compilePixel(c.source)->quadKind(), c.expected) << c.source;
    }
}

TEST_F(GpuTest, CompileErrorCarriesTheCompilerText)
{
    try {
        compilePixel("float4 main(float4 p : SV_Position) : SV_Target { return undefinedThing; }");
        // Reaching this line means the bad source compiled, which counts as a failure.
        FAIL() << "no exception";
    } catch (const System::Exception& e) {
        const std::string text = e.what();
        // The message must carry both the failing call and the compiler's own text naming the bad
        // identifier.
        EXPECT_NE(text.find("D3DCompile() failed"), std::string::npos) << text;
        EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;
    }
}

TEST_F(GpuTest, ComputeShaderWritesStorageImagesOfTheBoundFormat)
{
    // Typed views declared without a format: the layer retypes them to the bound views.
    auto shader = Gpu::ComputeShader::compile(device(), "test.hlsl", R"(
        Texture2D<float4> source : register(t0);
        RWTexture2D<float4> colour : register(u0);
        RWTexture2D<float2> shadow : register(u1);
        cbuffer Constant : register(b0) { float value; };
        [numthreads(4, 4, 1)]
        void main(uint3 id : SV_DispatchThreadID) {
            colour[id.xy] = source.Load(int3(id.xy, 0)) + float4(0, 0, value, 0);
            shadow[id.xy] = shadow[id.xy] + float2(id.x, value);
        })",
                                              "main");
    // The texture is 8x8 texels; with 4x4 threads per group, a 2x2 dispatch gives one thread per
    // texel.
    const std::vector<float> source = gradient(8, 8);
    auto input = makeTexture(8, 8, Gpu::Format::R32G32B32A32_FLOAT, Gpu::BindShaderResource, source.data());
    auto colour =
        makeTexture(8, 8, Gpu::Format::R16G16B16A16_FLOAT, Gpu::BindShaderResource | Gpu::BindUnorderedAccess);
    auto shadow = makeTexture(8, 8, Gpu::Format::R32G32_FLOAT, Gpu::BindShaderResource | Gpu::BindUnorderedAccess);
    const float one[4] = {1, 1, 1, 1};
    // shadow starts at 1 in both channels, so each dispatch's addition shows.
    context().clearUnorderedAccessViewFloat(*shadow, one);
    const float constants[4] = {0.5f, 0, 0, 0};
    Gpu::Buffer buffer(Gpu::BufferKind::Constant, sizeof(constants), constants);
    Gpu::Context& c = context();
    c.setComputeShader(shader.get());
    c.setShaderResource(Gpu::ShaderStage::Compute, 0, input.get());
    c.setConstantBuffer(Gpu::ShaderStage::Compute, 0, &buffer);
    c.setComputeUnorderedAccessView(0, colour.get());
    c.setComputeUnorderedAccessView(1, shadow.get());
    // Each dispatch overwrites colour with the same value, so its result does not depend on the
    // count; shadow accumulates.
    c.dispatch(2, 2, 1);
    // The second dispatch reads what the first wrote.
    c.dispatch(2, 2, 1);
    c.setComputeUnorderedAccessView(0, nullptr);
    c.setComputeUnorderedAccessView(1, nullptr);

    const std::vector<float> colours = readFloats(*colour);
    for (size_t i = 0; i < colours.size(); ++i) {
        // colour is the source plus 0.5 in blue. Values up to 14.5 are exact in the 16-bit float
        // format, so an exact comparison holds.
        EXPECT_EQ(colours[i], source[i] + (i % 4 == 2 ? 0.5f : 0.0f)) << i;
    }
    const std::vector<float> shadows = readFloats(*shadow);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Each of the two dispatches adds x to the first channel: 1 + x + x, for example 7 at
            // x = 3.
            EXPECT_EQ(shadows[(y * 8 + x) * 2], 1.0f + 2.0f * x);
            // The second channel gets 0.5 from each dispatch: 1 + 0.5 + 0.5.
            EXPECT_EQ(shadows[(y * 8 + x) * 2 + 1], 2.0f);
        }
    }
}

TEST_F(GpuTest, ShadersWithBuffersAreRefusedAtLoad)
{
    // Nothing binds a buffer: a shader reading or writing one would run against nothing.
    const char* const shaders[] = {
        R"(ByteAddressBuffer bytes : register(t2);
           RWTexture2D<float4> words : register(u0);
           [numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { words[id.xy] = bytes.Load(0); })",
        R"(RWByteAddressBuffer bytes : register(u0);
           [numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { bytes.Store(id.x * 4, id.x); })",
        R"(RWStructuredBuffer<float> values : register(u1);
           [numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { values[id.x] = 1; })",
    };
    // Each shader must be refused when it is compiled, before any dispatch.
    for (const char* text : shaders) {
        try {
            const auto shader = Gpu::ComputeShader::compile(device(), "test.hlsl", text, "main");
            // Reaching this line means the shader was accepted.
            ADD_FAILURE() << text;
        } catch (const System::Exception& e) {
            // The refusal is recognised by its message text.
            EXPECT_NE(std::string(e.what()).find("unsupported shader resource type."), std::string::npos) << e.what();
        }
    }
}
