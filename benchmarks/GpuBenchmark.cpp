/*
 * Times GPU work on one shared device through three cases: a full-frame copy pass, a 9-tap
 * horizontal blur pass, and a draw that shades one pixel. A lazily built static Gpu_ holds the
 * device and quad geometry that every case reuses. bindQuad sets the state for a four-vertex
 * triangle strip, and fullFramePasses alternates two 1080p RGBA16F textures so each pass reads the
 * previous pass's output. Each case draws once before its timed loop and finishes the context
 * after it, so the timing includes queued GPU work.
 */
#include "gpu/Context.h"
#include "gpu/Device.h"
#include "gpu/QuadGeometry.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// quad is built from device, so device must stay declared first, since members initialise in
// declaration order.
struct Gpu_ {
    Gpu::Device device;
    Gpu::QuadGeometry quad{device};
};

Gpu_& gpu()
{
    // Built on the first call by whichever benchmark runs first, then shared by the rest.
    static Gpu_ instance;
    return instance;
}

const char* copySource = R"(
    Texture2D<float4> texture0 : register(t0);
    float4 main(float4 pos : SV_Position) : SV_Target {
        return texture0.Load(int3(pos.xy, 0));
    })";

// The weights sum to 1.0, so the grey start frame stays grey from pass to pass.
const char* blurSource = R"(
    Texture2D<float4> texture0 : register(t0);
    float4 main(float4 pos : SV_Position) : SV_Target {
        static const float weights[9] = {0.05, 0.09, 0.12, 0.15, 0.18, 0.15, 0.12, 0.09, 0.05};
        float4 sum = 0;
        for (int i = -4; i <= 4; ++i) {
            sum += texture0.Load(int3(int(pos.x) + i, int(pos.y), 0)) * weights[i + 4];
        }
        return sum;
    })";

void bindQuad(Gpu::Context& c, const Gpu::PixelShader& shader, Gpu::Texture& target)
{
    // Static, so it is built once and shared by every case; with no culling the strip's winding
    // does not matter.
    static const Gpu::RasterizerState noCull(Gpu::RasterizerDesc{Gpu::FillMode::Solid, Gpu::CullMode::None});
    c.setRenderTarget(&target);
    c.setBlendState(nullptr, nullptr);
    c.setRasterizerState(&noCull);
    c.setVertexShader(&gpu().quad.positionShader());
    c.setPixelShader(&shader);
    c.setPrimitiveTopology(Gpu::Topology::TriangleStrip);
    c.setVertexBuffer(&gpu().quad.positionQuad(), Gpu::QuadGeometry::positionStride, 0);
}

// One full-frame RGBA16F pass per iteration, ping-ponging between two textures so that each pass
// reads what the previous one wrote (a barrier between passes, as in a filter chain).
void fullFramePasses(benchmark::State& state, const char* source)
{
    Gpu::Device& device = gpu().device;
    Gpu::Context& c = device.immediateContext();
    auto shader = Gpu::PixelShader::compile(device, "bench.hlsl", source, "main");
    const Gpu::TextureDesc desc{width, height, Gpu::Format::R16G16B16A16_FLOAT,
                                Gpu::BindShaderResource | Gpu::BindRenderTarget};
    Gpu::Texture a(device, desc), b(device, desc);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    c.clearRenderTarget(a, grey);
    Gpu::Texture* textures[2] = {&a, &b};
    int index = 0;
    // Pipeline creation (shader JIT) stays out of the timing.
    bindQuad(c, *shader, b);
    c.setShaderResource(Gpu::ShaderStage::Pixel, 0, &a);
    c.draw(4, 0);
    // Unbound so this texture can be bound for reading by the next pass.
    c.setRenderTarget(nullptr);
    c.finish();
    for (auto _ : state) {
        Gpu::Texture& from = *textures[index];
        Gpu::Texture& to = *textures[1 - index];
        // Clears the source slot first, because `to` was the last pass's source and must not still
        // be bound for reading when it becomes the target.
        c.setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
        bindQuad(c, *shader, to);
        c.setShaderResource(Gpu::ShaderStage::Pixel, 0, &from);
        c.draw(4, 0);
        c.setRenderTarget(nullptr);
        index = 1 - index;
        // The context is flushed every eighth pass and finished only after the loop.
        if (state.iterations() % 8 == 0) {
            c.flush();
        }
    }
    c.setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    c.finish();
    state.SetItemsProcessed(state.iterations());
    // Reported as a rate: iterations divided by elapsed time gives passes per second.
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyPass1080pRgba16f(benchmark::State& state)
{
    fullFramePasses(state, copySource);
}

void BM_Blur9TapPass1080pRgba16f(benchmark::State& state)
{
    fullFramePasses(state, blurSource);
}

// The cost of a draw that shades one pixel: recording, commit and submission overhead.
void BM_EmptyDraw(benchmark::State& state)
{
    Gpu::Device& device = gpu().device;
    Gpu::Context& c = device.immediateContext();
    auto shader = Gpu::PixelShader::compile(device, "bench.hlsl",
                                            "float4 main(float4 p : SV_Position) : SV_Target { return 0; }", "main");
    // A 1×1 target, so each draw shades exactly one pixel.
    Gpu::Texture target(device, {1, 1, Gpu::Format::R16G16B16A16_FLOAT, Gpu::BindRenderTarget});
    bindQuad(c, *shader, target);
    c.draw(4, 0);
    c.finish();
    for (auto _ : state) {
        // No rebinding: the state that bindQuad set before the loop stays in place.
        c.draw(4, 0);
    }
    c.finish();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Real time is used because the GPU work happens outside this thread; MinTime 2.0 runs at least
// two seconds.
BENCHMARK(BM_CopyPass1080pRgba16f)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Blur9TapPass1080pRgba16f)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EmptyDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
