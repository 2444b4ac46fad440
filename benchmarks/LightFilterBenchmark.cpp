#include "BenchmarkServices.h"
#include "edit/Object.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/movement/MovementCatalog.h"
#include "gpu/Context.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// 1080p frames per second of the light and decoration filters that cost the most (wall time:
// the work runs in the software driver's threads), each growing its canvas as it would.
//   tools/wine-run --prefix build/wine-bench build/bin/light_filter_benchmark.exe
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// A translucent picture inside a transparent margin, so that outlines have an edge to follow.
std::unique_ptr<Media::ResourceBuffer> makeFrame()
{
    auto inner = std::make_unique<Media::ResourceBuffer>(width - 400, height - 400);
    const float colour[4] = {0.6f, 0.5f, 0.3f, 0.8f};
    inner->clear(colour);
    return inner->createResizedCanvas(width, height, 200, 200);
}

void run(benchmark::State& state, const wchar_t* name, const std::vector<std::pair<const wchar_t*, double>>& values)
{
    BenchmarkServices& s = BenchmarkServices::get();
    auto effect = builtinEffects().createEffect(name);
    setItemValues(*effect, values);
    auto object = std::make_shared<Edit::Object>();
    object->start = 0;
    object->end = 10;
    Render::RenderContext context;
    context.object = object;
    Render::ObjectSection::set(context.section, *object, 0, 0);
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto result = effect->filterVideo(context, makeFrame());
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void border(benchmark::State& state)
{
    run(state, L"縁取り", {{L"サイズ", static_cast<double>(state.range(0))}, {L"ぼかし", 5}});
}

void glowCross(benchmark::State& state)
{
    run(state, L"グロー", {{L"拡散", 500}, {L"形状", 5}, {L"しきい値", 20}});
}

void bloom(benchmark::State& state)
{
    run(state, L"発光", {{L"拡散", 1000}, {L"しきい値", 20}});
}

void light(benchmark::State& state)
{
    run(state, L"ライト", {{L"拡散", 500}});
}

// 9 and 10 straddle the switch from taps to the convolution.
BENCHMARK(border)
    ->Arg(5)
    ->Arg(9)
    ->Arg(10)
    ->Arg(40)
    ->Arg(41)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(glowCross)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bloom)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(light)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
