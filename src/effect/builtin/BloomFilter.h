#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"

namespace Effect {

// "発光": the bright part of the picture blurred at four shrinking (or growing) sizes and added
// onto it.
class BloomFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"発光";

    BloomFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BloomFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // Blurs the image (taken) by size and adds it centred onto destination.
    static void addBlurredLayer(::Media::ResourceBuffer& destination, ImagePtr image, int size, bool fixedSize);

private:
    EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
    EffectItemNumber spread{items, L"拡散", 250, 10, 1000, 1};
    EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
    EffectItemNumber speed{items, L"拡散速度", 0, 0, 60, 1};
    EffectItemColor color{items, L"光色", 0, 0, 0, EffectItem::TypeColorOrNone};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

} // namespace Effect
