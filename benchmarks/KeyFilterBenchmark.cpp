#include "BenchmarkServices.h"
#include "FilterTiming.h"
#include "edit/Object.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "gpu/Context.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// 1080p frames per second of the key filters by their boundary correction (wall time: the work
// runs in the software driver's threads): カラーキー at 0, 8 and 80 (its window sums come from
// running-sum passes), クロマキー at 0 and 8 (its window, at most 17², is summed texel by texel).
//   tools/wine-run --prefix build/wine-bench build/bin/key_filter_benchmark.exe
namespace {

// The filter with its boundary correction (argument 0) and a key colour far from the frame's, so
// that every pixel stays and goes through the boundary correction.
void run(benchmark::State& state, const wchar_t* name)
{
    auto effect = builtinEffects().createEffect(name);
    for (Effect::EffectItem* item : effect->items) {
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item); number && number->name == L"境界補正") {
            number->movement = &Effect::findMovement(L"移動無し");
            number->values.assign(1, 0);
            number->setValue(static_cast<double>(state.range(0)), 0);
        } else if (auto* colour = dynamic_cast<Effect::EffectItemColor*>(item)) {
            colour->r = 40;
            colour->g = 180;
            colour->b = 60;
            colour->none = false;
        }
    }
    timeFilterFrames(state, *effect, 10, makeFlatFrame);
}

void colorKey(benchmark::State& state)
{
    run(state, L"カラーキー");
}

void chromaKey(benchmark::State& state)
{
    run(state, L"クロマキー");
}

BENCHMARK(colorKey)->Arg(0)->Arg(8)->Arg(80)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(chromaKey)->Arg(0)->Arg(8)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
