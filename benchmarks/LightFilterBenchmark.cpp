#include "BenchmarkServices.h"
#include "FilterTiming.h"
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
    auto effect = builtinEffects().createEffect(name);
    setItemValues(*effect, values);
    timeFilterFrames(state, *effect, 10, makeFrame);
}

void border(benchmark::State& state)
{
    run(state, L"縁取り", {{L"サイズ", static_cast<double>(state.range(0))}, {L"ぼかし", 5}});
}

// グロー of the spread, shape and ぼかし: the twelve-line cross (5) and the soft glow (0).
void glow(benchmark::State& state)
{
    run(state, L"グロー",
        {{L"拡散", static_cast<double>(state.range(0))},
         {L"形状", static_cast<double>(state.range(1))},
         {L"ぼかし", static_cast<double>(state.range(2))},
         {L"しきい値", 20}});
}

void diffusion(benchmark::State& state)
{
    run(state, L"拡散光", {{L"拡散", static_cast<double>(state.range(0))}});
}

void dropShadow(benchmark::State& state)
{
    run(state, L"ドロップシャドウ", {{L"拡散", static_cast<double>(state.range(0))}});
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
// Several iterations where a frame is quick (the first run also builds the pipelines). At 15
// samples a streak still samples every texel, from 16 it slides.
BENCHMARK(glow)
    ->Args({500, 5, 1})
    ->Args({500, 5, 50})
    ->Args({100, 5, 1})
    ->Args({16, 5, 1})
    ->Args({15, 5, 1})
    ->Args({5, 5, 0})
    ->Args({500, 1, 1})
    ->Args({500, 0, 1})
    ->Args({50, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(diffusion)->Arg(0)->Arg(12)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dropShadow)->Arg(0)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bloom)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(light)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
