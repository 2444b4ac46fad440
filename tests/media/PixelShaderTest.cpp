/*
 * Runs GPU shaders under a Direct3D fixture: HLSL is compiled from memory into pixel or compute
 * shaders, which draw or dispatch into ResourceBuffer targets, and the results are read back as
 * half-float pixels. The tests check that constants reach the shader, that the input signature
 * chooses the quad, that compile errors throw with the compiler's text, and, through the context's
 * statistics counters, that repeated draws skip binding state already set.
 */
#include "media/PixelShader.h"

#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/RenderBuffer.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

namespace {

// Reads the texel under each pixel and multiplies it by the constant scale.
const char* scaleSource = R"(
    Texture2D texture0 : register(t0);
    cbuffer Constant : register(b0) { float4 scale; };
    float4 main(float4 position : SV_Position) : SV_Target {
        return texture0.Load(int3(position.xy, 0)) * scale;
    })";

// Writes the texture coordinate as red and green, so the readback shows the quad's coordinates.
const char* texcoordSource = R"(
    float4 main(float4 position : SV_Position, float2 uv : TEXCOORD) : SV_Target {
        return float4(uv, 0, 1);
    })";

// Upper-case position semantic: not the quad signature, so nothing is drawn.
const char* colorInputSource = R"(
    float4 main(float4 position : SV_POSITION, float4 color : COLOR) : SV_Target {
        return color;
    })";

// Each thread writes value times (x + 1) at its own position.
const char* computeSource = R"(
    [[spv::format_rgba16f]] RWTexture2D<float4> dst : register(u0);
    cbuffer Constant : register(b0) { float4 value; };
    [numthreads(1, 1, 1)]
    void main(uint3 id : SV_DispatchThreadID) {
        dst[id.xy] = value * float(id.x + 1);
    })";

class PixelShaderTest : public Direct3DTest {};

TEST_F(PixelShaderTest, CompiledPixelShaderDrawsWithItsConstants)
{
    auto source = makeHalfBuffer(2, 1, {{0.5f, 0.25f, 1, 1}, {1, 1, 1, 0.5f}});
    const float scale[4] = {2, 4, 0.5f, 1};
    std::unique_ptr<Gpu::Buffer> constants;
    Media::ConstantBufferCommon::create(constants, scale, sizeof(scale));
    Media::PixelShader shader;
    shader.compileFromMemory("scale.hlsl", scaleSource, "main");

    Media::ResourceBuffer target(2, 1);
    shader.draw(target, *source, constants.get(), nullptr);

    const std::vector<Pixel> pixels = readHalfPixels(service(), *target.getTexture());
    // {0.5 * 2, 0.25 * 4, 1 * 0.5, 1 * 1}; the second pixel gives {2, 4, 0.5, 0.5}, all exact in
    // half floats.
    EXPECT_EQ(pixels[0], (Pixel{1, 1, 0.5f, 1}));
    EXPECT_EQ(pixels[1], (Pixel{2, 4, 0.5f, 0.5f}));
}

TEST_F(PixelShaderTest, SignatureChoosesTheQuad)
{
    Media::PixelShader texcoord;
    texcoord.compileFromMemory("uv.hlsl", texcoordSource, "main");
    Media::ResourceBuffer target(2, 2);
    texcoord.draw(target, nullptr, nullptr);
    const std::vector<Pixel> drawn = readHalfPixels(service(), *target.getTexture());
    // Texture coordinates run from (0, 0) at the top left to (1, 1) at the bottom right.
    EXPECT_NEAR(drawn[0][0], 0.25f, 1e-3f);
    EXPECT_NEAR(drawn[0][1], 0.25f, 1e-3f);
    EXPECT_NEAR(drawn[3][0], 0.75f, 1e-3f);
    EXPECT_NEAR(drawn[3][1], 0.75f, 1e-3f);

    Media::PixelShader colored;
    colored.compileFromMemory("color.hlsl", colorInputSource, "main");
    Media::ResourceBuffer untouched(2, 2);
    const float clear[4] = {0.125f, 0, 0, 1};
    // A known clear colour shows whether anything was drawn.
    untouched.clear(clear);
    colored.draw(untouched, nullptr, nullptr);
    EXPECT_EQ(readHalfPixels(service(), *untouched.getTexture())[0], (Pixel{0.125f, 0, 0, 1}));
}

TEST_F(PixelShaderTest, SyntaxErrorThrowsWithTheCompilerText)
{
    Media::PixelShader shader;
    const std::string text = errorText([&] { shader.compileFromMemory("broken.hlsl", "float4 main( {", "main"); });
    EXPECT_NE(text.find("D3DCompile() failed"), std::string::npos) << text;
    EXPECT_NE(text.find("broken.hlsl(1)"), std::string::npos) << text;
    // A failed compile leaves no shader object.
    EXPECT_EQ(shader.get(), nullptr);
}

TEST_F(PixelShaderTest, SameShaderTwiceBindsOnce)
{
    Media::PixelShader& copy = resources().shaders.general(Resource::ShaderList::PlainCopy);
    auto source = makeHalfBuffer(1, 1, {{1, 0, 0, 1}});
    Media::ResourceBuffer target(1, 1);
    copy.draw(target, *source, nullptr);
    // Taken after the first draw, so the next two draws must bind nothing new yet still count as
    // two draws.
    const Gpu::ContextStatistics before = service().context->statistics();
    copy.draw(target, *source, nullptr);
    copy.draw(target, *source, nullptr);
    const Gpu::ContextStatistics& after = service().context->statistics();
    EXPECT_EQ(after.pixelShaderSets, before.pixelShaderSets);
    EXPECT_EQ(after.vertexShaderSets, before.vertexShaderSets);
    EXPECT_EQ(after.blendStateSets, before.blendStateSets);
    EXPECT_EQ(after.rasterizerStateSets, before.rasterizerStateSets);
    EXPECT_EQ(after.draws, before.draws + 2);

    // A blend factor is always re-issued.
    Media::RenderBuffer renderTarget;
    renderTarget.createTexture2D(1, 1);
    const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    copy.draw(renderTarget, *source, resources().blendStates.get(20), factor);
    copy.draw(renderTarget, *source, resources().blendStates.get(20), factor);
    // Two draws with a factor give two more blend state sets, even with the same state.
    EXPECT_EQ(service().context->statistics().blendStateSets, before.blendStateSets + 2);
}

TEST_F(PixelShaderTest, CompiledComputeShaderDispatches)
{
    Media::ComputeShader shader;
    shader.compileFromMemory("fill.hlsl", computeSource, "main");
    const float value[4] = {0.25f, 0.5f, 0, 1};
    std::unique_ptr<Gpu::Buffer> constants;
    Media::ConstantBufferCommon::create(constants, value, sizeof(value));
    Media::ResourceBuffer target(3, 1);
    // Constants and the target view are bound before the dispatch and the view is unbound after
    // it.
    service().context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, constants.get());
    service().setComputeUnorderedAccessView(0, target.createUnorderedAccessView());
    // Two groups of one thread write only columns 0 and 1.
    shader.dispatch(2, 1, 1);
    service().context->setComputeUnorderedAccessView(0, nullptr);

    const std::vector<Pixel> pixels = readHalfPixels(service(), *target.getTexture());
    EXPECT_EQ(pixels[0], (Pixel{0.25f, 0.5f, 0, 1}));
    // Column 1 has twice the value: {0.5, 1, 0, 2}; column 2 is not reached and reads zero.
    EXPECT_EQ(pixels[1], (Pixel{0.5f, 1, 0, 2}));
    EXPECT_EQ(pixels[2], (Pixel{0, 0, 0, 0}));
}

} // namespace
