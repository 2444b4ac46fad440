#include "BenchmarkServices.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// One 1080p object composited over a 1080p frame per iteration with the blend-mode shader and the
// mode of the argument, as the output effect does for each object; frames per second are items
// (wall time: the work runs on the GPU, or in the software driver's threads).
void compositeFrame(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Gpu::Context& context = *s.direct3D->context;
    Media::ResourceBuffer object(width, height);
    Media::ResourceBuffer frame(width, height);
    Media::ResourceBuffer target(width, height);
    const float objectColour[4] = {0.4f, 0.3f, 0.2f, 0.6f};
    const float frameColour[4] = {0.2f, 0.5f, 0.7f, 1};
    object.clear(objectColour);
    frame.clear(frameColour);
    struct {
        int blend;
        float alpha;
        int offset[2];
    } constants = {int(state.range(0)), 0.75f, {0, 0}};
    Resource::ShaderList& shaders = s.resources->shaders;
    for (auto _ : state) {
        shaders.setSharedConstants(&constants);
        shaders.general(Resource::ShaderList::BlendMode).draw(target, object, frame, nullptr);
        context.finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

BENCHMARK(compositeFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(8)
    ->Arg(12)
    ->Arg(20)
    ->Arg(23)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
