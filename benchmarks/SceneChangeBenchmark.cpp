/*
 * Times how long the built-in scene change effect takes to render one 1920 x 1080 frame for four
 * of its kinds, each at frame 4 of an object that spans frames 1 to 8. Each iteration clears a
 * "before" buffer and the target frame to solid colours, points a fresh render context at them and
 * runs the effect's video control. It then waits on the Direct3D context, so the wall time
 * includes the queued GPU work. The device context lock is held for the whole run.
 */
#include "BenchmarkServices.h"
#include "edit/Object.h"
#include "effect/EffectService.h"
#include "effect/builtin/SceneChange.h"
#include "gpu/Context.h"
#include "media/RenderBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>

// 1080p frames per second of the scene change's costliest transitions at progress 0.5, where the
// blurs are strongest (wall time: the work runs in the software driver's threads).
//   tools/wine-run --prefix build/wine-bench build/bin/scene_change_benchmark.exe
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// Allocates the buffer's 1920 x 1080 texture, then clears it to the opaque colour through the
// shared Direct3D context.
void fill(Media::RenderBuffer& buffer, float r, float g, float b)
{
    buffer.createTexture2D(width, height);
    const float colour[4] = {r, g, b, 1.0f};
    System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(buffer.createRenderTargetView(),
                                                                                colour);
}

void run(benchmark::State& state, int kind)
{
    BenchmarkServices& s = BenchmarkServices::get();
    // The effect is created from the built-in registry by its display name and cast down, so that
    // its kind can be set directly.
    auto effect = std::dynamic_pointer_cast<Effect::SceneChange>(builtinEffects().createEffect(L"シーンチェンジ"));
    effect->kind.value = kind;
    // Frames 1 to 8: frame 4 is half-way.
    auto object = std::make_shared<Edit::Object>();
    object->start = 1;
    object->end = 8;
    // One lock for all iterations, so the fills, the effect and the finish never interleave with
    // other users of the context.
    const auto lock = s.direct3D->context->lock();
    Media::RenderBuffer frame;
    for (auto _ : state) {
        // Both buffers are refilled every iteration, so each timed frame starts from the same two
        // colours.
        auto before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>();
        fill(*before, 0.8f, 0.3f, 0.1f);
        fill(frame, 0.1f, 0.4f, 0.9f);
        Render::RenderContext context;
        context.object = object;
        context.frame = 4;
        context.time = 4;
        Render::ObjectSection::set(context.section, *object, 4, 4);
        context.view.target = &frame;
        context.preInput = before;
        effect->controlVideo(context);
        // Waiting here keeps each iteration's GPU work inside its own timing.
        s.direct3D->context->finish();
    }
    // One frame per iteration, so the items-per-second figure reads as frames per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void crossfade(benchmark::State& state)
{
    run(state, 0);
}

void cube(benchmark::State& state)
{
    run(state, 10);
}

void radialBlur(benchmark::State& state)
{
    run(state, 11);
}

void boxBlur(benchmark::State& state)
{
    run(state, 12);
}

BENCHMARK(crossfade)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cube)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// The blur kinds run once because they are the slowest.
BENCHMARK(radialBlur)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(boxBlur)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
