#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "リサイズ": the picture scaled to a new pixel size, by percentages or by pixel counts, with
// nearest-neighbour or area sampling.
class ResizeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"リサイズ";

    ResizeFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = L"変形"; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ResizeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
    EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
    EffectItemCheck nearest{items, L"補間なし", false};
    EffectItemCheck pixelSize{items, L"ピクセル数でサイズ指定", false};
};

} // namespace Effect
