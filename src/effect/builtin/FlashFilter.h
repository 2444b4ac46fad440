#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"

namespace Effect {

// "閃光": rays of the picture streaming from a centre (the registered radial blur), in front of
// or behind the picture, or alone.
class FlashFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"閃光";

    FlashFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FlashFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
    EffectItemSelect mode;
    EffectItemColor color{items, L"光色", 0, 0, 0, EffectItem::TypeColorOrNone};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

} // namespace Effect
