#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Effect {

// "拡散光": a blurred copy of the picture laid over it, brightened where the picture shows
// through, so that the picture seems to glow softly.
class DiffusionFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"拡散光";

    // The pass constants go into the shared constant buffer.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader diffusion;
    };

    DiffusionFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<DiffusionFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber strength{items, L"強さ", 50, 0, 100, 0.1};
    EffectItemNumber spread{items, L"拡散", 12, 0, 500, 1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
