#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "ドロップシャドウ": the object's silhouette, blurred and moved, under the object or drawn as an
// object of its own. Draws with the shared shaders and the registered box blur.
class DropShadowFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ドロップシャドウ";

    DropShadowFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<DropShadowFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber x{items, L"X", -40, -1000, 1000, 1};
    EffectItemNumber y{items, L"Y", 24, -1000, 1000, 1};
    EffectItemNumber density{items, L"濃さ", 40, 0, 100, 0.1};
    EffectItemNumber spread{items, L"拡散", 10, 0, 500, 1};
    EffectItemColor color{items, L"影色", 0, 0, 0};
    EffectItemCheck separate{items, L"影を別オブジェクトで描画", false};
};

} // namespace Effect
