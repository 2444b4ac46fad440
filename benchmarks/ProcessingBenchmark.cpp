#include "BenchmarkServices.h"
#include "edit/Object.h"
#include "effect/builtin/NoiseFilter.h"
#include "effect/builtin/ProcessingFilters.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/movement/MovementCatalog.h"
#include "gpu/Context.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>

// 1080p frames per second of the processing filters (wall time: the work runs in the software
// driver's threads): ノイズ除去 by its range, ノイズ with the six-octave types.
//   tools/wine-run --prefix build/wine-bench build/bin/processing_benchmark.exe
namespace {

void setNumber(Effect::EffectBase& effect, size_t item, double value)
{
    auto& number = *static_cast<Effect::EffectItemNumber*>(effect.items[item]);
    number.movement = &Effect::findMovement(L"移動無し");
    number.setValue(value, 0);
}

struct ObjectContext {
    ObjectContext()
    {
        object->end = 100;
        context.object = object;
        Render::ObjectSection::set(context.section, *object, 0, 0);
    }
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::RenderContext context;
};

template <class Filter> void run(benchmark::State& state, Filter& filter, Render::RenderContext& context)
{
    BenchmarkServices& s = BenchmarkServices::get();
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto result = filter.filterVideo(context, makeFlatFrame());
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// ノイズ除去 at the range (argument 0): (2 · range + 1)² texels per pixel.
void noiseReduction(benchmark::State& state)
{
    BenchmarkServices::get();
    Effect::NoiseReductionFilter filter;
    filter.createCommonResource();
    setNumber(filter, 1, static_cast<double>(state.range(0)));
    ObjectContext object;
    run(state, filter, object.context);
}

// ノイズ of the type (argument 0): Type1 and Type3 sum six octaves of eight table reads.
void noise(benchmark::State& state)
{
    BenchmarkServices::get();
    Effect::NoiseFilter filter;
    filter.createCommonResource();
    static_cast<Effect::EffectItemSelect*>(filter.items[9])->value = static_cast<int>(state.range(0));
    ObjectContext object;
    run(state, filter, object.context);
}

BENCHMARK(noiseReduction)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(noise)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
