#pragma once

#include "BenchmarkServices.h"
#include "edit/Object.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>

// Times an effect's filter on a new frame from makeFrame each iteration, at the first frame of an
// object `objectEnd` frames long. The first frame makes the shared tables and pipelines: it is not
// timed.
template <class MakeFrame>
void timeFilterFrames(benchmark::State& state, Effect::EffectBase& effect, int objectEnd, MakeFrame makeFrame)
{
    BenchmarkServices& s = BenchmarkServices::get();
    auto object = std::make_shared<Edit::Object>();
    object->start = 0;
    object->end = objectEnd;
    Render::RenderContext context;
    context.object = object;
    Render::ObjectSection::set(context.section, *object, 0, 0);
    const auto lock = s.direct3D->context->lock();
    effect.filterVideo(context, makeFrame());
    s.direct3D->context->finish();
    for (auto _ : state) {
        auto result = effect.filterVideo(context, makeFrame());
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
