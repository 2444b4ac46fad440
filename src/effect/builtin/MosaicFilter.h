#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Effect {

// "モザイク": square blocks of the block's average, on a grid centred on the image. The block
// averages come from the shared cell-average shaders; the own shader expands them.
class MosaicFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"モザイク";

    // The expansion's constants go into the shared constant buffer.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader mosaic;
    };

    MosaicFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MosaicFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber size{items, L"サイズ", 12, 1, 2000, 1};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
