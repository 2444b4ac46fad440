/*
 * Times 1080p camera frames: a scene whose layer-0 camera object carries the camera control, a
 * parallel light, an ambient light and, when asked, a bloom, over a layer-1 object that draws a
 * flat picture rotated about Y. litFrame builds the scene once, then each iteration renders a
 * frame by hand in the order the camera needs: the camera's preInputVideo, a first control pass,
 * the object's chain and output, and a second control pass. All GPU work is waited for before the
 * iteration ends.
 */
#include "BenchmarkServices.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/builtin/CameraControl.h"
#include "effect/builtin/CameraEffects.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementCatalog.h"
#include "gpu/Context.h"
#include "media/RenderBuffer.h"
#include "render/context/RenderContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// 1080p camera frames per second (wall time: the work runs in the software driver's threads):
// one full-frame picture under a parallel and an ambient light, with and without the bloom.
//   tools/wine-run --prefix build/wine-bench build/bin/camera_benchmark.exe
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// Unlike setItemValues, the reference cast throws std::bad_cast when an item of the name is not a
// number item; every item with the name is set, each to one key value under 移動無し.
void setNumber(Effect::EffectBase& effect, const std::wstring& name, double value)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            auto& number = dynamic_cast<Effect::EffectItemNumber&>(*item);
            number.movement = &Effect::findMovement(L"移動無し");
            number.values.assign(1, 0);
            number.setValue(value, 0);
        }
    }
}

// The picture of the object, the image file of a camera scene.
class PictureInput : public Effect::EffectBase {
public:
    PictureInput() : EffectBase(L"画像ファイル", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Each call makes a new frame, so every iteration's input is drawn anew.
    ImagePtr inputVideo(Render::RenderContext&) override { return makeFlatFrame(); }
};

void litFrame(benchmark::State& state, int spread)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Effect::EffectService& effects = builtinEffects();
    Edit::Scene scene{1, 0};
    auto cameraObject = scene.addObject(0, 0, 100);
    auto camera = effects.createEffect(Effect::CameraControl::effectName);
    auto light = effects.createEffect(Effect::CameraLight::effectName);
    setNumber(*light, L"緯度", 30);
    setNumber(*light, L"経度", 20);
    cameraObject->effects = {camera, light, effects.createEffect(Effect::CameraLightAmbient::effectName)};
    // A spread of 0 leaves the bloom out, which is the withoutBloom case.
    if (spread > 0) {
        auto bloom = effects.createEffect(Effect::CameraLightBloom::effectName);
        setNumber(*bloom, L"拡散", spread);
        setNumber(*bloom, L"強さ", 300);
        cameraObject->effects.push_back(bloom);
    }
    auto object = scene.addObject(1, 0, 100);
    auto output = std::make_shared<Effect::VideoOutput>();
    setNumber(*output, L"Y軸回転", 20);
    object->effects = {std::make_shared<PictureInput>(), output};
    scene.updateLayerObjects();

    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        Media::RenderBuffer frame;
        frame.createTexture2D(width, height);
        Render::RenderContext walk;
        walk.scene = &scene;
        walk.view.target = &frame;
        walk.object = cameraObject;
        Render::ObjectSection::set(walk.section, *cameraObject, 0, 0);
        camera->preInputVideo(walk);
        // Each pass works on its own copy of walk, so what one pass writes into its context does
        // not reach the next.
        Render::RenderContext first = walk;
        camera->controlVideo(first);
        // Set only after the first control pass; the drawn and second copies both carry it.
        walk.view.cameraControl = cameraObject;
        Render::RenderContext drawn = walk;
        drawn.object = object;
        drawn.layer = 1;
        drawn.createObjectChain(Effect::EffectBase::MediaVideo);
        drawn.outputVideo(object->effects[0]->inputVideo(drawn));
        Render::RenderContext second = walk;
        camera->controlVideo(second);
        // Waiting here keeps the GPU work inside the iteration's wall time.
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void withoutBloom(benchmark::State& state)
{
    litFrame(state, 0);
}

void withBloom(benchmark::State& state)
{
    litFrame(state, static_cast<int>(state.range(0)));
}

BENCHMARK(withoutBloom)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is the bloom's 拡散; three fixed iterations keep the slow software rendering short.
BENCHMARK(withBloom)->Arg(400)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
