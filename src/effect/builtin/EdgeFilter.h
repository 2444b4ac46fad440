#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "エッジ抽出": the edges of the colour, the luma or the alpha, painted in one colour. The luma
// and alpha checks exclude each other.
class EdgeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"エッジ抽出";

    // The colour, luma and alpha edge shaders and the constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader colorEdge;
        ::Media::PixelShader luminanceEdge;
        ::Media::PixelShader alphaEdge;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    EdgeFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<EdgeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
    // Turning one check on while the other is on turns the other off.
    bool procItemEvent(const ItemEvent& event) override;

private:
    EffectItemNumber strength{items, L"強さ", 100, 0, 1000, 0.1};
    EffectItemNumber threshold{items, L"しきい値", 0, -100, 100, 0.01};
    EffectItemColor color{items, L"色", 255, 255, 255};
    EffectItemCheck luminanceEdge{items, L"輝度エッジを抽出", true};
    EffectItemCheck alphaEdge{items, L"透明度エッジを抽出", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
