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
#include "effect/ClipFilters.h"
#include "effect/ColorShiftFilter.h"
#include "effect/DiffusionFilter.h"
#include "effect/DropShadowFilter.h"
#include "effect/FigureLoad.h"
#include "effect/FlashFilter.h"
#include "effect/FrameLineFilter.h"
#include "effect/GlowFilter.h"
#include "effect/GroupAudioControl.h"
#include "effect/GroupControl.h"
#include "effect/ImageLoad.h"
#include "effect/LightFilter.h"
#include "effect/ModelLoad.h"
#include "effect/MosaicFilter.h"
#include "effect/MovieLoad.h"
#include "effect/NoiseFilter.h"
#include "effect/OutputEffects.h"
#include "effect/PartEffect.h"
#include "effect/ParticleOutput.h"
#include "effect/PlacementFilters.h"
#include "effect/ProcessingFilters.h"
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

struct BuiltinEffect {
    const wchar_t* name;
    // Registers the class; null until the class exists.
    std::shared_ptr<EffectBase> (*add)(EffectService& registry);
};

template <class T> std::shared_ptr<EffectBase> add(EffectService& registry)
{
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
    {L"カメラ制御", nullptr}, // CameraControl
    {TimeControl::effectName, &add<TimeControl>},
    {WaveImageInput::effectName, &add<WaveImageInput>},
    {L"色調補正", nullptr},       // ColorFilter
    {L"グラデーション", nullptr}, // GradationFilter
    {L"単色化", nullptr},         // MonochromeFilter
    {L"特定色域変換", nullptr},   // ColorChangeFilter
    {L"拡張色設定", nullptr},     // ExpandedColorFilter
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
    {L"クロマキー", nullptr},                 // ChromaKeyFilter
    {L"ルミナンスキー", nullptr},             // LuminanceKeyFilter
    {L"カラーキー", nullptr},                 // ColorKeyFilter
    {L"エッジ抽出", nullptr},                 // EdgeFilter
    {L"波紋", nullptr},                       // RippleFilter
    {L"ラスター", nullptr},                   // RasterFilter
    {L"極座標変換", nullptr},                 // PolarFilter
    {L"ディスプレイスメントマップ", nullptr}, // DisplacementFilter
    {L"リサイズ", nullptr},                   // ResizeFilter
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
    {L"振動", nullptr}, // QuakeFilter
    {ScriptEdit::effectName, &add<ScriptEdit>},
    {L"並行光源(カメラ制御)", nullptr},       // CameraLight
    {L"環境光(カメラ制御)", nullptr},         // CameraLightAmbient
    {L"ライトブルーム(カメラ制御)", nullptr}, // CameraLightBloom
    {L"材質設定(カメラ制御)", nullptr},       // MaterialSetting
    {L"カメラ制御オプション", nullptr},       // CameraOption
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
    for (const BuiltinEffect& entry : builtinEffects) {
        if (!entry.add) {
            takeIndex();
            continue;
        }
        [[maybe_unused]] const std::shared_ptr<EffectBase> prototype = entry.add(*this);
        assert(!prototype || std::wstring_view(prototype->name) == entry.name);
    }
}

} // namespace Effect
