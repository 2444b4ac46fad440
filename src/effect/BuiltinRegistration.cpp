/*
 * Registers the built-in movements and effects with the EffectService in a fixed sequence. Effects
 * come from a constant table that pairs each expected registry name with a function calling
 * registerEffect for one class. registerBuiltinEffects walks the table front to back, so a row's
 * position decides which index its class receives. A row without a function still consumes an
 * index through takeIndex, keeping the positions of the rows after it. In debug builds each
 * returned prototype's name is checked against its row's name, which ties the table's literals to
 * the classes' own names.
 */
#include "effect/EffectService.h"

#include "effect/AudioFilters.h"
#include "effect/AudioOutputs.h"
#include "effect/BasicEffects.h"
#include "effect/BevelFilter.h"
#include "effect/BloomFilter.h"
#include "effect/BlurFilter.h"
#include "effect/BokashiFilter.h"
#include "effect/BokehFilter.h"
#include "effect/BorderBlurFilter.h"
#include "effect/BorderFilter.h"
#include "effect/BuiltinMovements.h"
#include "effect/CameraControl.h"
#include "effect/CameraEffects.h"
#include "effect/ChromaKeyFilter.h"
#include "effect/ClipFilters.h"
#include "effect/ColorChangeFilter.h"
#include "effect/ColorFilter.h"
#include "effect/ColorKeyFilter.h"
#include "effect/ColorShiftFilter.h"
#include "effect/DiffusionFilter.h"
#include "effect/DisplacementFilter.h"
#include "effect/DropShadowFilter.h"
#include "effect/EdgeFilter.h"
#include "effect/ExpandedColorFilter.h"
#include "effect/FigureLoad.h"
#include "effect/FlashFilter.h"
#include "effect/FrameLineFilter.h"
#include "effect/GlowFilter.h"
#include "effect/GradationFilter.h"
#include "effect/GroupAudioControl.h"
#include "effect/GroupControl.h"
#include "effect/ImageLoad.h"
#include "effect/LightFilter.h"
#include "effect/LuminanceKeyFilter.h"
#include "effect/ModelLoad.h"
#include "effect/MonochromeFilter.h"
#include "effect/MosaicFilter.h"
#include "effect/MovieLoad.h"
#include "effect/NoiseFilter.h"
#include "effect/OutputEffects.h"
#include "effect/PartEffect.h"
#include "effect/ParticleOutput.h"
#include "effect/PlacementFilters.h"
#include "effect/PolarFilter.h"
#include "effect/ProcessingFilters.h"
#include "effect/QuakeFilter.h"
#include "effect/RasterFilter.h"
#include "effect/ResizeFilter.h"
#include "effect/RippleFilter.h"
#include "effect/SceneChange.h"
#include "effect/SceneInputs.h"
#include "effect/ScriptEdit.h"
#include "effect/TextInput.h"
#include "effect/TimeControl.h"
#include "effect/TransitionFilters.h"
#include "effect/WaveImageInput.h"

#include <cassert>

// The built-in entries in registration order. The running index each one takes is its default
// menu order, and the first registration of a name wins, so this order is part of what users
// see and of what their settings files store.
namespace Effect {

namespace {

// One table row: the name the registered prototype must carry, and how to register it.
struct BuiltinEffect {
    // Compared by content, not by pointer, with the prototype's name.
    const wchar_t* name;
    // Registers the class; null until the class exists.
    std::shared_ptr<EffectBase> (*add)(EffectService& registry);
};

// Gives every class the same plain function signature, so the table can be a constexpr array of
// function pointers; one instantiation is made per class listed.
template <class T> std::shared_ptr<EffectBase> add(EffectService& registry)
{
    // Returns the prototype that registerEffect produced; a null result passes the check in
    // registerBuiltinEffects unexamined.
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

// Nine movements in a fixed order, NoMove first; reordering these calls changes the order in which
// the registry receives them.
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

void EffectService::registerBuiltinEffects()
{
    // Rows are visited strictly in table order, so each registration, or each takeIndex in place
    // of one, happens in the same sequence on every start.
    for (const BuiltinEffect& entry : builtinEffects) {
        if (!entry.add) {
            // The row registers nothing but still advances the index, so the next row gets the
            // same index it would get with this class present.
            takeIndex();
            continue;
        }
        // Marked maybe_unused because only the assert reads it, and NDEBUG builds drop the assert;
        // the registration itself happens in every build.
        [[maybe_unused]] const std::shared_ptr<EffectBase> prototype = entry.add(*this);
        // Catches a row whose name differs from what the class sets as its name, including the
        // rows written as wide literals rather than through effectName.
        assert(!prototype || std::wstring_view(prototype->name) == entry.name);
    }
}

} // namespace Effect
