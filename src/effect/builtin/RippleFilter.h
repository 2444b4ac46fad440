/*
 * Declares the ripple filter, a movable-anchor effect whose 中心X/中心Y group is the drag point. Its
 * number and integer items feed the shader's constant block in filterVideo. The pixel shader and
 * its constant buffer sit in a CommonResource held through SharedGpuResource on gpuResources.
 */
#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/PixelShader.h"

#include <cstdint>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "波紋": rings running out from a centre that the user can drag, some of them or all, growing
// or fading over the first rings.
class RippleFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"波紋";

    // The shader's 32-byte constant block.
    struct Constants {
        // The ring centre in image pixels from the top-left.
        float center[2];
        // [0] is 1 / (2 · 幅) and [1] is 高さ / 2, as filterVideo fills them.
        float multiply[2];
        // Object seconds times 速度.
        float offset;
        // These three are products with the interval: rippleNum is interval · 波紋数 and amplifier is
        // interval · 増幅減衰回数.
        int32_t rippleNum;
        int32_t interval;
        int32_t amplifier;
    };

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader ripple;
        // Created in the constructor with the size of Constants and refilled on every draw.
        std::unique_ptr<Gpu::Buffer> constants;
    };

    RippleFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<RippleFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    // The constructor points positionGroup here, so dragging the anchor edits 中心X and 中心Y
    // together.
    EffectItemNumberGroup center{items, L"Group", {&centerX, &centerY}, true};
    EffectItemNumber width{items, L"幅", 30, 1, 400, 0.1};
    EffectItemNumber height{items, L"高さ", 15, -400, 400, 0.1};
    EffectItemNumber speed{items, L"速度", 150, -2000, 2000, 0.1};
    // The three integer items are clamped to these ranges in filterVideo before use, whatever a
    // settings file holds.
    EffectItemInteger count{items, L"波紋数", 0, 0, 100};
    EffectItemInteger spacing{items, L"波紋間隔", 0, 0, 100};
    EffectItemInteger growth{items, L"増幅減衰回数", 0, -100, 100};
    // When this is empty, filterVideo passes the image through unchanged.
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
