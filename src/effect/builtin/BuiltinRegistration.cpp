/*
 * Registers the built-in movements and effects with EffectService. Effects come from a constexpr
 * table of rows, each pairing a name with a function pointer, and the table is walked in array
 * order. A row with a function calls registerEffect for its class. A row without one only reserves
 * an index through takeIndex. In debug builds each returned prototype's name is checked against
 * its row's name. Movements skip the table and are registered by direct calls in a fixed sequence.
 */
#include "effect/EffectService.h"

#include "effect/builtin/AudioFilters.h"
#include "effect/builtin/AudioOutputs.h"
#include "effect/builtin/BasicEffects.h"
#include "effect/builtin/BevelFilter.h"
#include "effect/builtin/BloomFilter.h"
#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/BokehFilter.h"
#include "effect/builtin/BorderBlurFilter.h"
#include "effect/builtin/BorderFilter.h"
#include "effect/builtin/CameraControl.h"
#include "effect/builtin/CameraEffects.h"
#include "effect/builtin/ChromaKeyFilter.h"
#include "effect/builtin/ClipFilters.h"
#include "effect/builtin/ColorChangeFilter.h"
#include "effect/builtin/ColorFilter.h"
#include "effect/builtin/ColorKeyFilter.h"
#include "effect/builtin/ColorShiftFilter.h"
#include "effect/builtin/DiffusionFilter.h"
#include "effect/builtin/DisplacementFilter.h"
#include "effect/builtin/DropShadowFilter.h"
#include "effect/builtin/EdgeFilter.h"
#include "effect/builtin/ExpandedColorFilter.h"
#include "effect/builtin/FlashFilter.h"
#include "effect/builtin/FrameLineFilter.h"
#include "effect/builtin/GlowFilter.h"
#include "effect/builtin/GradationFilter.h"
#include "effect/builtin/GroupAudioControl.h"
#include "effect/builtin/GroupControl.h"
#include "effect/builtin/LightFilter.h"
#include "effect/builtin/LuminanceKeyFilter.h"
#include "effect/builtin/MonochromeFilter.h"
#include "effect/builtin/MosaicFilter.h"
#include "effect/builtin/NoiseFilter.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/builtin/PartEffect.h"
#include "effect/builtin/ParticleOutput.h"
#include "effect/builtin/PlacementFilters.h"
#include "effect/builtin/PolarFilter.h"
#include "effect/builtin/ProcessingFilters.h"
#include "effect/builtin/QuakeFilter.h"
#include "effect/builtin/RasterFilter.h"
#include "effect/builtin/ResizeFilter.h"
#include "effect/builtin/RippleFilter.h"
#include "effect/builtin/SceneChange.h"
#include "effect/builtin/TimeControl.h"
#include "effect/builtin/TransitionFilters.h"
#include "effect/input/FigureLoad.h"
#include "effect/input/ImageLoad.h"
#include "effect/input/ModelLoad.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "effect/input/TextInput.h"
#include "effect/input/WaveImageInput.h"
#include "effect/movement/BuiltinMovements.h"
#include "effect/script/ScriptEdit.h"

#include <cassert>

// The built-in entries in registration order. The running index each one takes is its default
// menu order, and the first registration of a name wins, so this order is part of what users
// see and of what their settings files store.
namespace Effect {

namespace {

// One table row: the name its class is expected to register under, and the function that registers
// it; registerBuiltinEffects reads both.
struct BuiltinEffect {
    // Compared by content with the registered prototype's name in debug builds, whether it comes
    // from the class's effectName or from a literal in the table.
    const wchar_t* name;
    // Registers the class; null until the class exists.
    std::shared_ptr<EffectBase> (*add)(EffectService& registry);
};

// Wraps the member template registerEffect<T> in a plain function so a row can hold its address;
// &add<T> and the bare add<T> used in some rows give the same pointer by function-to-pointer
// conversion.
template <class T> std::shared_ptr<EffectBase> add(EffectService& registry)
{
    // Passes on whatever registerEffect returns, a null pointer included; registerBuiltinEffects
    // accepts a null result.
    return registry.registerEffect<T>();
}

// A class not built yet still takes its index, so the default orders of the others, which the
// main settings file keeps, do not move when it arrives.
constexpr BuiltinEffect builtinEffects[] = {
    {MovieLoad::effectName, &add<MovieLoad>},
    {ImageLoad::effectName, &add<ImageLoad>},
    {AudioLoad::effectName, &add<AudioLoad>},
    {ModelLoad::effectName, &add<ModelLoad>},
    {TextInput::effectName, &add<TextInput>},
    {FigureLoad::effectName, &add<FigureLoad>},
    {SceneLoad::effectName, &add<SceneLoad>},
    {FrameLoad::effectName, &add<FrameLoad>},
    {AudioBufferLoad::effectName, &add<AudioBufferLoad>},
    {BeforeObjectLoad::effectName, &add<BeforeObjectLoad>},
    {VideoOutput::effectName, &add<VideoOutput>},
    {AudioOutput::effectName, &add<AudioOutput>},
    {MovieOutput::effectName, &add<MovieOutput>},
    {SimpleOutput::effectName, &add<SimpleOutput>},
    {ParticleOutput::effectName, &add<ParticleOutput>},
    {PartEffect::effectName, &add<PartEffect>},
    {L"グループ制御", add<GroupControl>},
    {L"グループ制御(音声)", add<GroupAudioControl>},
    {L"カメラ制御", add<CameraControl>},
    {TimeControl::effectName, &add<TimeControl>},
    {WaveImageInput::effectName, &add<WaveImageInput>},
    {ColorFilter::effectName, &add<ColorFilter>},
    {GradationFilter::effectName, &add<GradationFilter>},
    {MonochromeFilter::effectName, &add<MonochromeFilter>},
    {ColorChangeFilter::effectName, &add<ColorChangeFilter>},
    {ExpandedColorFilter::effectName, &add<ExpandedColorFilter>},
    {ClipFilter::effectName, &add<ClipFilter>},
    {LineClipFilter::effectName, &add<LineClipFilter>},
    {AngleClipFilter::effectName, &add<AngleClipFilter>},
    {MaskFilter::effectName, &add<MaskFilter>},
    {BokashiFilter::effectName, &add<BokashiFilter>},
    {BokehFilter::effectName, &add<BokehFilter>},
    {BlurFilter::effectName, &add<BlurFilter>},
    {BlurDirectionFilter::effectName, &add<BlurDirectionFilter>},
    {BorderBlurFilter::effectName, &add<BorderBlurFilter>},
    {GlowFilter::effectName, &add<GlowFilter>},
    {BloomFilter::effectName, &add<BloomFilter>},
    {FlashFilter::effectName, &add<FlashFilter>},
    {DiffusionFilter::effectName, &add<DiffusionFilter>},
    {LightFilter::effectName, &add<LightFilter>},
    {ColorShiftFilter::effectName, &add<ColorShiftFilter>},
    {BorderFilter::effectName, &add<BorderFilter>},
    {FrameLineFilter::effectName, &add<FrameLineFilter>},
    {DropShadowFilter::effectName, &add<DropShadowFilter>},
    {BevelFilter::effectName, &add<BevelFilter>},
    {ChromaKeyFilter::effectName, &add<ChromaKeyFilter>},
    {LuminanceKeyFilter::effectName, &add<LuminanceKeyFilter>},
    {ColorKeyFilter::effectName, &add<ColorKeyFilter>},
    {EdgeFilter::effectName, &add<EdgeFilter>},
    {RippleFilter::effectName, &add<RippleFilter>},
    {RasterFilter::effectName, &add<RasterFilter>},
    {PolarFilter::effectName, &add<PolarFilter>},
    {DisplacementFilter::effectName, &add<DisplacementFilter>},
    {ResizeFilter::effectName, &add<ResizeFilter>},
    {ShapeFilter::effectName, &add<ShapeFilter>},
    {NoiseReductionFilter::effectName, &add<NoiseReductionFilter>},
    {DeinterlaceFilter::effectName, &add<DeinterlaceFilter>},
    {NoiseFilter::effectName, &add<NoiseFilter>},
    {MosaicFilter::effectName, &add<MosaicFilter>},
    {TempDraw::effectName, &add<TempDraw>},
    {ImageLoop::effectName, &add<ImageLoop>},
    {ObjectDivide::effectName, &add<ObjectDivide>},
    {FadeFilter::effectName, &add<FadeFilter>},
    {WipeFilter::effectName, &add<WipeFilter>},
    {SceneChange::effectName, &add<SceneChange>},
    {QuakeFilter::effectName, &add<QuakeFilter>},
    {ScriptEdit::effectName, &add<ScriptEdit>},
    {L"並行光源(カメラ制御)", add<CameraLight>},
    {L"環境光(カメラ制御)", add<CameraLightAmbient>},
    {L"ライトブルーム(カメラ制御)", add<CameraLightBloom>},
    {L"材質設定(カメラ制御)", add<MaterialSetting>},
    {L"カメラ制御オプション", add<CameraOption>},
    {BasicMove::effectName, &add<BasicMove>},
    {BasicScale::effectName, &add<BasicScale>},
    {BasicAlpha::effectName, &add<BasicAlpha>},
    {BasicAngle::effectName, &add<BasicAngle>},
    {BasicExpand::effectName, &add<BasicExpand>},
    {BasicInvert::effectName, &add<BasicInvert>},
    {AudioFadeFilter::effectName, &add<AudioFadeFilter>},
    {AudioMonoFilter::effectName, &add<AudioMonoFilter>},
    {AudioVolume::effectName, &add<AudioVolume>},
};

} // namespace

// Registers the nine built-in movement classes one call at a time; their registration order is
// exactly this call sequence, with no table or reserved indices involved.
void EffectService::registerBuiltinMovements()
{
    registerMovement<NoMove>();
    registerMovement<MovieRange>();
    registerMovement<LinearMove>();
    registerMovement<LinearSpeed>();
    registerMovement<InterpolationMove>();
    registerMovement<InterpolationSpeed>();
    registerMovement<RandomMove>();
    registerMovement<TeleportationMove>();
    registerMovement<SpeedMove>();
}

// Must walk the whole table in one pass so each row's position and the index it takes stay in step
// with the rows before it.
void EffectService::registerBuiltinEffects()
{
    // Rows are handled strictly in array order, so a row's index depends on every row above it.
    for (const BuiltinEffect& entry : builtinEffects) {
        // A row with no function still has to consume its index. Without takeIndex, every later
        // row would slide one place earlier; for example, a missing third row would leave the
        // fourth class in the third default position.
        if (!entry.add) {
            takeIndex();
            continue;
        }
        // [[maybe_unused]] stops NDEBUG builds, where assert expands to nothing, from warning that
        // prototype is never read.
        [[maybe_unused]] const std::shared_ptr<EffectBase> prototype = entry.add(*this);
        // A null prototype passes. A non-null one must carry the row's name, compared through
        // wstring_view so equal text matches even when the literal and the class's own string are
        // different arrays.
        assert(!prototype || std::wstring_view(prototype->name) == entry.name);
    }
}

} // namespace Effect
