#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/BokehSpectrum.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "レンズブラー": a lens blur whose kernel is a figure of the figure list, around the light
// transform, so that highlights bloom into the kernel's shape. Draws on the object worker under
// the GPU lock.
class BokehFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"レンズブラー";
    // Kernel diameters from this one gather from a picture shrunk by e / 80 + 1.
    static constexpr int directLimit = 80;
    // Masks of this side and more are convolved through the spectrum instead of gathered texel by
    // texel, when the picture fits its grid.
    static constexpr int spectralFrom = 9;

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader gather;
        ::Media::PixelShader gatherClamped;
        ::Media::PixelShader gatherScaled;
        std::unique_ptr<Gpu::Buffer> constants;
        BokehSpectrum spectrum;
    };

    BokehFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BokehFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // Gathers under the figure shape (an index of the figure list) of diameter 2·radius + 1; the
    // canvas grows by the radius on each side unless fixedSize. The image itself for radius 0 or
    // a shape that cannot be drawn.
    ImagePtr bokehBlur(ImagePtr image, const Render::RenderContext& context, int shape, int radius,
                       bool fixedSize) const;
    // The image shrunk by factor per axis (rows first), each texel the mean of its block.
    static ImagePtr downscale(ImagePtr image, int factor);

private:
    EffectItemNumber size{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber light{items, L"光の強さ", 32, 0, 60, 0.1};
    EffectItemSelect shape;
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
