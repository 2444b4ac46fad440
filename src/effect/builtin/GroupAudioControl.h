#pragma once

#include "effect/ControlStates.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "グループ制御(音声)": scales the volume and pan of the sounds of the layers below it. The gains
// of a block go into the render's control states, where the audio output of its range reads them.
class GroupAudioControl : public EffectBase {
public:
    GroupAudioControl();

    std::shared_ptr<EffectBase> createInstance() const override;
    // Records and returns the gains of the context's object for the block; `enclosing` is the
    // enclosing audio group control, whose gains this block has already recorded.
    AudioGains controlAudio(Render::RenderContext& context, const Edit::Object* enclosing) const;
    // The audio walk's control step: the context names the enclosing audio group control.
    void controlAudio(Render::AudioRenderContext& context) override;

    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    // Negative to the left.
    EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
    // 0 is every following layer.
    EffectItemInteger layerRange{items, L"対象レイヤー数", 0, 0, 1000, EffectItem::TypeLayerRange};
};

} // namespace Effect
