#pragma once

#include "effect/MoveEffect.h"
#include "effect/builtin/OutputShaderEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/EffectItemSelect.h"

namespace Media {
class VertexList;
}

namespace Effect {

// "パーティクル出力": emits copies of the object's picture from an emitter at a steady rate; each
// flies, falls, turns, grows and fades with its age. Nothing is simulated from frame to frame:
// every particle of a frame is recomputed from the frame time and the hash generator, so scrubbing,
// playback and export agree. All living particles are drawn as one vertex list.
class ParticleOutput : public MoveEffect, public OutputShaderEffect {
public:
    static constexpr const wchar_t* effectName = L"パーティクル出力";
    // The newest particles considered per frame.
    static constexpr int maxParticles = 10000;

    ParticleOutput();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ParticleOutput>(); }
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image) override;
    OutputView getOutputView(const Render::RenderContext& context) const override;
    // "図形", the input a new particle object brings; none while that is not registered.
    EffectDefine* getInputEffect() const override;

    // Appends particle n, emitted at the (scene) frame and now age seconds old, unless it is dead.
    void emitParticle(Render::RenderContext& context, const std::shared_ptr<::Media::VertexList>& source, int n,
                      double emissionFrame, double age) const;

private:
    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}, true};
    EffectItemNumber rate{items, L"出力頻度", 20, 0, 500, 0.1};
    EffectItemNumber speed{items, L"出力速度", 400, 0, 20000, 0.1};
    EffectItemNumber acceleration{items, L"加速度", 0, -20000, 20000, 0.1};
    EffectItemNumber direction{items, L"出力方向", 0, -3600, 3600, 0.01};
    EffectItemNumber spread{items, L"拡散角度", 30, 0, 360, 0.01};
    EffectItemNumber transparency{items, L"透過率", 0, 0, 100, 0.01};
    EffectItemNumber transparencySpeed{items, L"透過速度", 0, -200, 200, 0.01};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber zoomSpeed{items, L"拡大速度", 0, -1000, 1000, 0.001};
    EffectItemNumber angle{items, L"回転角", 0, -3600, 3600, 0.01};
    // Turns per second.
    EffectItemNumber spin{items, L"回転速度", 0, -10, 10, 0.01};
    EffectItemNumber gravity{items, L"重力", 0, -2000, 2000, 0.01};
    // Seconds; 0 keeps every particle.
    EffectItemNumber lifetime{items, L"生存時間", 0, 0, 600, 0.1};
    EffectItemCheck randomOrigin{items, L"移動範囲の座標からランダムに出力", false};
    EffectItemCheck directionFromMovement{items, L"出力方向の基準を移動方向にする", false};
    EffectItemCheck angleFromMovement{items, L"回転角の基準を移動方向にする", false};
    EffectItemCheck randomRotation3D{items, L"3Dランダム回転", false};
    EffectItemSelect blend;
};

} // namespace Effect
