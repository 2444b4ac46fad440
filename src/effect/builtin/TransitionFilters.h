#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"

// Filters that let an object appear at its start and vanish at its end.
namespace Effect {

inline constexpr const wchar_t* transitionCategory = L"切り替え効果";

// How far an object has appeared at the context's frame, 0 .. 1: rising over `in` seconds from the
// object's start plus the context's frame offset, falling over `out` seconds towards its end; the
// smaller ramp wins. `closing` tells whether the falling ramp applies.
struct TransitionProgress {
    float value = 1;
    bool opening = false;
    bool closing = false;

    static TransitionProgress at(const Render::RenderContext& context, double in, double out);
};

// "フェード": the object's alpha times the progress; the picture passes through.
class FadeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"フェード";
    FadeFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = transitionCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FadeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

// "ワイプ": the picture multiplied by a wipe mask of the transition list at the progress.
class WipeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ワイプ";
    WipeFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<WipeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber wipeIn{items, L"イン", 0.5, 0, 10, 0.01};
    EffectItemNumber wipeOut{items, L"アウト", 0.5, 0, 10, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
    EffectItemSelect kind;
    EffectItemCheck keepAspect{items, L"縦横比固定", true};
    EffectItemCheck reverseIn{items, L"反転(イン)", false};
    EffectItemCheck reverseOut{items, L"反転(アウト)", false};
};

} // namespace Effect
