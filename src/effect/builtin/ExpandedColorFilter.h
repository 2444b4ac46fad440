#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/Color.h"

#include <array>
#include <cstdint>

namespace Effect {

class EffectItemColor;

// "拡張色設定": draws nothing; its R, G and B (which may move) replace the colour of a colour item
// of the effect in front of it while an enabled one is in the object's chain.
class ExpandedColorFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"拡張色設定";

    ExpandedColorFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ExpandedColorFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // R, G and B at the context, rounded half away from zero and clamped to 0..255.
    std::array<uint8_t, 3> getColor(const Render::RenderContext& context) const;
    // The colour of a colour item of the context's object: the n-th colour item of an effect
    // takes the n-th 拡張色設定 of the run right behind the effect (behind an input, behind the
    // output that follows it), else its own colour.
    static ::Media::RGBF getExpandedColor(const EffectItemColor& item, const Render::RenderContext& context);

private:
    EffectItemNumber r{items, L"R", 255, 0, 255, 1};
    EffectItemNumber g{items, L"G", 255, 0, 255, 1};
    EffectItemNumber b{items, L"B", 255, 0, 255, 1};
    EffectItemNumberGroup color{items, L"Group", {&r, &g, &b}, true};
};

} // namespace Effect
