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
#include <utility>
#include <vector>

// 1080p frames per second of the deformation filters (wall time: the work runs in the software
// driver's threads): ラスター by its reach (up to 2 x 横幅 + 1 texels a pixel), ディスプレイスメント
// マップ scaling by 拡大変形 (footprints of up to 16 x 16 reads), 波紋 and 極座標変換.
//   tools/wine-run --prefix build/wine-bench build/bin/deformation_benchmark.exe
namespace {

void run(benchmark::State& state, const wchar_t* name, const std::vector<std::pair<const wchar_t*, double>>& values)
{
    auto effect = builtinEffects().createEffect(name);
    setItemValues(*effect, values);
    timeFilterFrames(state, *effect, 100, makeFlatFrame);
}

// ラスター at the reach (argument 0) over a wave of 100 lines.
void raster(benchmark::State& state)
{
    run(state, L"ラスター", {{L"横幅", static_cast<double>(state.range(0))}});
}

// ディスプレイスメントマップ scaling by 拡大変形 (argument 0) over a widely blurred circle, so
// that the map's slopes cover the frame.
void displacement(benchmark::State& state)
{
    run(state, L"ディスプレイスメントマップ",
        {{L"変形方法", 1}, {L"サイズ", 1080}, {L"ぼかし", 200}, {L"拡大変形", static_cast<double>(state.range(0))}});
}

void ripple(benchmark::State& state)
{
    run(state, L"波紋", {});
}

void polar(benchmark::State& state)
{
    run(state, L"極座標変換", {});
}

BENCHMARK(raster)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(displacement)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ripple)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(polar)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
