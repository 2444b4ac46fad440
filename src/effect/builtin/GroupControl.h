#pragma once

#include "effect/MoveEffect.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"

namespace Effect {

// "グループ制御": moves, rotates and zooms the objects of the layers below it as one group. Its
// frame's matrices go into the render's control states (controlVideo, on a render worker), where
// the output views of its range find them; the effect itself stays read-only while rendering.
class GroupControl : public MoveEffect {
public:
    GroupControl();

    std::shared_ptr<EffectBase> createInstance() const override;
    // Records world, view and flatness for the context's frame; the context's group control is
    // the enclosing group, if any.
    void controlVideo(Render::RenderContext& context) override;

    // Rz Ry Rx S(拡大率) T(X, Y, Z), for row vectors.
    Anchor::Matrix4 getTransform(const Render::RenderContext& context) const;
    // Unzoomed, unrotated and at Z 0: the objects stay flat (X and Y may be anything).
    bool isFlat(const Render::RenderContext& context) const;

    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}, true};
    EffectItemNumber rotationX{items, L"X軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationY{items, L"Y軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber rotationZ{items, L"Z軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    // 0 is every following layer.
    EffectItemInteger layerRange{items, L"対象レイヤー数", 0, 0, 1000, EffectItem::TypeLayerRange};
};

} // namespace Effect
