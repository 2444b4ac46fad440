#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "時間制御(オブジェクト)": the layers of its range are rendered and heard at a time mapped over
// its span. 位置 places the frame inside the span (percent), 繰り返し plays the span several times
// over, コマ落ち holds every h-th frame for h frames. The walk switches the context to the control,
// calls preInput* and renders the range at the changed time.
class TimeControl : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"時間制御(オブジェクト)";

    TimeControl();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TimeControl>(); }
    // The prototype's 位置 runs from 0 to 100 over the span: the identity mapping.
    void onRegistered() override;

    void preInputVideo(Render::RenderContext& context) override;
    // As the video with コマ落ち taken as 1; also moves the frame's first sample.
    void preInputAudio(Render::AudioRenderContext& context) override;

    // With the context at the control object: g = ((f - f mod hold) · repetitions) mod (n + 1)
    // frames into the span of n + 1 frames, and the time 位置 at g names inside the span.
    double getMappedFrame(const Render::RenderContext& context, int repetitions, int hold) const;

    EffectItemNumber position{items, L"位置", 0, 0, 100, 0.001};
    EffectItemInteger repetitions{items, L"繰り返し", 1, 1, 100};
    EffectItemInteger hold{items, L"コマ落ち", 1, 1, 100};
    // 0 is every following layer.
    EffectItemInteger layerRange{items, L"対象レイヤー数", 0, 0, 1000, EffectItem::TypeLayerRange};
};

} // namespace Effect
