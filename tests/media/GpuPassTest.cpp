/*
 * Tests Media::GpuPass, a chained builder that binds a shader's constants, inputs and outputs,
 * then runs a compute dispatch or a draw over the whole target. The Direct3DTest fixture provides
 * the service and the half-float buffer helpers, and each test holds the context lock throughout.
 * One test feeds a dispatch's output into a draw; the other checks that no input slot stays bound
 * after a pass, whether it drew or threw.
 */
#include "media/GpuPass.h"

#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/PixelShader.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each thread scales the constant by its column plus one, so value (0.25, 0.5, 0, 1) gives the
// ramp (0.25, 0.5, 0, 1), (0.5, 1, 0, 2), (0.75, 1.5, 0, 3).
const char* passFillSource = R"(
    [[spv::format_rgba16f]] RWTexture2D<float4> dst : register(u0);
    cbuffer Constant : register(b0) { float4 value; };
    [numthreads(1, 1, 1)]
    void main(uint3 id : SV_DispatchThreadID) {
        dst[id.xy] = value * float(id.x + 1);
    })";

// t0 times the constant plus t1: reads both slots a pass names.
const char* passCombineSource = R"(
    Texture2D texture0 : register(t0);
    Texture2D texture1 : register(t1);
    cbuffer Constant : register(b0) { float4 scale; };
    float4 main(float4 position : SV_Position) : SV_Target {
        int3 at = int3(position.xy, 0);
        return texture0.Load(at) * scale + texture1.Load(at);
    })";

// Reads t1 without a pass naming it: what an earlier pass left bound shows.
const char* passLeftoverSource = R"(
    Texture2D texture1 : register(t1);
    float4 main(float4 position : SV_Position) : SV_Target {
        return texture1.Load(int3(position.xy, 0)) + float4(0.25, 0.25, 0.25, 0.25);
    })";

// Not the full-target quad's signature: drawing it throws.
const char* passNoQuadSource = R"(
    Texture2D texture1 : register(t1);
    float4 main(float4 position : SV_POSITION, float4 color : COLOR) : SV_Target {
        return color + texture1.Load(int3(position.xy, 0));
    })";

// Mirrors the shaders' single float4 constant; the assert keeps it at 16 bytes, the size the
// buffer is created with.
struct PassScale {
    float scale[4];
};
static_assert(sizeof(PassScale) == 16);

class GpuPassTest : public Direct3DTest {};

TEST_F(GpuPassTest, DrawReadsWhatTheDispatchBeforeWrote)
{
    const auto lock = service().context->lock();
    Media::ComputeShader fill;
    fill.compileFromMemory("fill.hlsl", passFillSource, "main");
    Media::PixelShader combine;
    combine.compileFromMemory("combine.hlsl", passCombineSource, "main");
    std::unique_ptr<Gpu::Buffer> constants;
    // One constant buffer serves both passes: each pass writes its own values before running.
    Media::ConstantBufferCommon::create(constants, nullptr, sizeof(PassScale));

    Media::ResourceBuffer ramp(3, 1);
    // dispatch(3) must cover the three columns of the 3×1 ramp.
    Media::GpuPass(fill).constants(*constants, PassScale{{0.25f, 0.5f, 0, 1}}).output(ramp).dispatch(3);
    auto base = makeHalfBuffer(3, 1, {{1, 1, 1, 1}, {0, 0.5f, 0, 0}, {0.5f, 0, 2, 1}});
    Media::ResourceBuffer result(3, 1);
    // The buffer written by the dispatch is read back at t1 with new constants in it.
    Media::GpuPass(combine)
        .constants(*constants, PassScale{{2, 2, 2, 0.5f}})
        .input(*base)
        .input(1, ramp)
        .target(result)
        .draw();

    // Pixel 0: base (1, 1, 1, 1) × (2, 2, 2, 0.5) + ramp (0.25, 0.5, 0, 1) = (2.25, 2.5, 2, 1.5);
    // the other pixels follow the same way.
    const std::vector<Pixel> pixels = readHalfPixels(service(), *result.getTexture());
    EXPECT_EQ(pixels[0], (Pixel{2.25f, 2.5f, 2, 1.5f}));
    EXPECT_EQ(pixels[1], (Pixel{0.5f, 2, 0, 2}));
    EXPECT_EQ(pixels[2], (Pixel{1.75f, 1.5f, 4, 3.5f}));
}

TEST_F(GpuPassTest, NoSlotStaysBoundAfterAPassAlsoWhenItThrows)
{
    const auto lock = service().context->lock();
    Media::PixelShader leftover;
    leftover.compileFromMemory("leftover.hlsl", passLeftoverSource, "main");
    Media::PixelShader drawsQuad;
    drawsQuad.compileFromMemory("combine.hlsl", passCombineSource, "main");
    Media::PixelShader noQuad;
    noQuad.compileFromMemory("noquad.hlsl", passNoQuadSource, "main");
    std::unique_ptr<Gpu::Buffer> constants;
    Media::ConstantBufferCommon::create(constants, nullptr, sizeof(PassScale));
    auto red = makeHalfBuffer(1, 1, {{1, 0, 0, 1}});

    struct Case {
        const char* name;
        Media::PixelShader* earlier;
        bool throws;
    };
    // Both a pass that finishes and one whose draw throws, because its shader's inputs differ from
    // the quad's, must leave t1 unbound.
    for (const Case& c : {Case{"a pass that draws", &drawsQuad, false}, Case{"a pass that throws", &noQuad, true}}) {
        SCOPED_TRACE(c.name);
        Media::ResourceBuffer earlierTarget(1, 1);
        const auto earlier = [&] {
            Media::GpuPass(*c.earlier)
                .constants(*constants, PassScale{{1, 1, 1, 1}})
                .input(*red)
                .input(*red)
                .target(earlierTarget)
                .draw();
        };
        if (c.throws) {
            EXPECT_THROW(earlier(), std::exception);
        } else {
            earlier();
        }
        Media::ResourceBuffer result(1, 1);
        // This pass names no inputs, so its t1 read shows only what an earlier pass left bound.
        Media::GpuPass(leftover).target(result).draw();
        // An unbound t1 reads as zero, leaving exactly the added 0.25; a leftover red input would
        // give (1.25, 0.25, 0.25, 1.25).
        EXPECT_EQ(readHalfPixels(service(), *result.getTexture())[0], (Pixel{0.25f, 0.25f, 0.25f, 0.25f}));
    }
}

} // namespace
