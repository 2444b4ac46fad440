#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Effect {

// "境界ぼかし": fades the image toward its rectangle's edges, or, with the alpha option, fades
// the object's outline inward through a box blur of its alpha. The output keeps the input size.
class BorderBlurFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"境界ぼかし";

    // The pass constants go into the shared constant buffer. The alpha is blurred by running sums
    // of the box passes of a ぼかし of its own, at a cost flat in the range.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader edgeFade;
        ::Media::PixelShader outlineMask;
        BokashiFilter boxes;
    };

    BorderBlurFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BorderBlurFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber size{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemCheck alphaEdge{items, L"透明度の境界をぼかす", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
