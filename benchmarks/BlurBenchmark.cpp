#include "BenchmarkServices.h"
#include "FilterTiming.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/BokehFilter.h"
#include "effect/item/EffectItemCheck.h"
#include "gpu/Context.h"
#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ShaderList.h"

#include <benchmark/benchmark.h>

#include <memory>

// 1080p frames per second of the blur filters (wall time: the work runs in the software driver's
// threads; the CPU time is the whole process's, the driver's threads with it). The radial and direction blurs keep the
// frame's size: grown, their canvases would be many times larger.
//   tools/wine-run --prefix build/wine-bench build/bin/blur_benchmark.exe
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// ぼかし of the size, growing the canvas: the four passes of the two-stage blur with the pixel
// passes (argument 0: each window summed anew, the tests' reference) or the one-box compute passes
// (1: running sums), or the filter's own blur (2: each axis's two boxes in one compute pass).
void bokashi(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::BokashiFilter filter;
    filter.createCommonResource();
    auto& passes = *filter.getCommonResource();
    const int size = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto image = makeFlatFrame();
        if (kind == 2) {
            image = filter.blur(std::move(image), size, 0, Effect::BlurMode::Expand);
        } else {
            for (const int range : {size - size / 2, size / 2}) {
                for (const bool vertical : {true, false}) {
                    const uint32_t w = image->width + (vertical ? 0 : 2 * range);
                    const uint32_t h = image->height + (vertical ? 2 * range : 0);
                    if (kind == 1) {
                        image = filter.blurComputeShader(std::move(image), passes.computePasses[vertical ? 1 : 0], w, h,
                                                         range, vertical);
                    } else {
                        image =
                            filter.blurPixelShader(std::move(image), passes.pixelPasses[vertical ? 1 : 0], w, h, range);
                    }
                }
            }
        }
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// One 1080p pass into a new frame: a plain copy (argument 0), a box pass of range 19 (the
// running sum, of the size it keeps) along x (1) or y (2), or the two boxes of ぼかし 19 (10 and 9)
// in one pass along x (3) or y (4).
void onePass(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::BokashiFilter filter;
    filter.createCommonResource();
    const int kind = static_cast<int>(state.range(0));
    const auto lock = s.direct3D->context->lock();
    auto image = makeFlatFrame();
    for (auto _ : state) {
        if (kind == 0) {
            Media::ResourceBuffer copy(width, height);
            s.resources->shaders.general(Resource::ShaderList::PlainCopy).draw(copy, *image, nullptr, nullptr);
        } else if (kind <= 2) {
            image = filter.boxPass(std::move(image), Effect::BlurMode::FixedClamp, kind == 2, width, height, 19);
        } else {
            // Aspect 1 leaves only the horizontal size, -1 only the vertical one.
            image = filter.blur(std::move(image), 19, kind == 3 ? 1.0f : -1.0f, Effect::BlurMode::FixedClamp);
        }
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kind == 0 ? "copies" : "passes");
}

// The floor of a running-sum pass: 64 lines a group, runs of 128 texels, each texel read once and
// written once along rows (0) or columns (1), or only written (2).
constexpr const char* floorProbe = R"(
Texture2D source : register(t0);
RWTexture2D<float4> destination : register(u0);
cbuffer Constant : register(b0) { int width; int height; int kind; int unused; };
[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    int lines = kind == 1 ? width : height;
    int length = kind == 1 ? height : width;
    if (int(id.x) >= lines) {
        return;
    }
    int first = int(id.y) * 128;
    int last = min(first + 128, length);
    for (int p = first; p < last; ++p) {
        int2 at = kind == 1 ? int2(id.x, p) : int2(p, id.x);
        destination[at] = kind == 2 ? float4(0.5, 0.5, 0.5, 1) : source.Load(int3(at, 0));
    }
}
)";

void computeFloor(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Media::ComputeShader probe;
    probe.compileFromMemory("floor.hlsl", floorProbe, "main");
    const int32_t constants[4] = {int32_t(width), int32_t(height), static_cast<int32_t>(state.range(0)), 0};
    std::unique_ptr<Gpu::Buffer> buffer;
    Media::ConstantBufferCommon::create(buffer, constants, sizeof(constants));
    const bool columns = state.range(0) == 1;
    const auto lock = s.direct3D->context->lock();
    auto image = makeFlatFrame();
    for (auto _ : state) {
        auto result = std::make_unique<Media::ResourceBuffer>(width, height);
        s.direct3D->context->discardResource(*result->getTexture());
        s.direct3D->context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, buffer.get());
        s.direct3D->context->setShaderResource(Gpu::ShaderStage::Compute, 0, &image->createShaderResourceView());
        s.direct3D->setComputeUnorderedAccessView(0, result->createUnorderedAccessView());
        probe.dispatch(((columns ? width : height) + 63) / 64, ((columns ? height : width) + 127) / 128, 1);
        s.direct3D->context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
        s.direct3D->context->setComputeUnorderedAccessView(0, nullptr);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("passes");
}

// 境界ぼかし with the alpha outline at the range: a box per axis of the alpha.
void borderBlur(benchmark::State& state)
{
    auto effect = builtinEffects().createEffect(L"境界ぼかし");
    setItemValues(*effect, {{L"範囲", static_cast<double>(state.range(0))}});
    for (Effect::EffectItem* item : effect->items) {
        if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(item)) {
            check->value = true;
        }
    }
    timeFilterFrames(state, *effect, 10, makeFlatFrame);
}

void radial(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::BlurFilter filter;
    filter.createCommonResource();
    const auto frame = makeFlatFrame();
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        float x = 0, y = 0;
        auto result = filter.blur(*frame, x, y, static_cast<float>(state.range(0)), 0, 0, true);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void direction(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::BlurDirectionFilter filter;
    filter.createCommonResource();
    const auto frame = makeFlatFrame();
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto result = filter.blur(*frame, static_cast<float>(state.range(0)), 50, 1, true);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// レンズブラー with the circle kernel, growing the canvas: radius 39 gathers directly, 40 and 500
// from a shrunk picture.
void bokeh(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::BokehFilter filter;
    filter.createCommonResource();
    Edit::Scene scene{1, 0};
    Render::RenderContext context;
    context.scene = &scene;
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto result = filter.bokehBlur(makeFlatFrame(), context, 1, static_cast<int>(state.range(0)), false);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

BENCHMARK(bokashi)
    ->Args({19, 0})
    ->Args({19, 1})
    ->Args({19, 2})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({8, 2})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({64, 2})
    ->Args({1, 2})
    ->Args({100, 2})
    ->Args({500, 2})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(onePass)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(computeFloor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(borderBlur)
    ->Arg(5)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(bokeh)
    ->Arg(39)
    ->Arg(40)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(radial)->Arg(80)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(direction)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
