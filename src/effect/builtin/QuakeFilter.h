#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"

#include <array>
#include <cstdint>

namespace Effect {

// "振動": the object shaken about its place. The picture passes unchanged; each frame moves the
// context's offset by a vector recomputed from the object's frames, index and layer, so that the
// preview, playback and export of a frame shake alike.
class QuakeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"振動";

    QuakeFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = L"アニメーション効果"; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<QuakeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // The offset added at the context's frame.
    std::array<double, 3> shake(const Render::RenderContext& context) const;
    // The generator's seed of one octave: the object's end, index and start, the octave and the
    // layer, mixed as unsigned 32-bit and read back as signed.
    static int32_t seed(int32_t end, int32_t index, int32_t start, int32_t octave, int32_t layer);

private:
    EffectItemNumber x{items, L"X", 10, -500, 500, 1};
    EffectItemNumber y{items, L"Y", 10, -500, 500, 1};
    EffectItemNumber z{items, L"Z", 0, -500, 500, 1};
    EffectItemNumber period{items, L"周期", 1, 1, 100, 1};
    EffectItemCheck randomStrength{items, L"ランダムに強さを変える", true};
    EffectItemCheck complex{items, L"複雑に振動", false};
};

} // namespace Effect
