#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "カラーキー": pixels whose Y, U and V all lie near the key colour's become transparent; the
// mask's edge is eroded by its mean over a square window, which the running-sum box passes of
// "ぼかし" (the registered prototype) sum at any size.
class ColorKeyFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"カラーキー";

    // The key mask and the boundary shaders and the constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader keyMask;
        ::Media::PixelShader keyBoundary;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    ColorKeyFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ColorKeyFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber luminanceRange{items, L"輝度範囲", 400, 0, 4096, 1};
    EffectItemNumber chromaRange{items, L"色差範囲", 400, 0, 4096, 1};
    EffectItemNumber edgeRange{items, L"境界補正", 1, 0, 80, 1};
    EffectItemColor key{items, L"基準色", 0, 0, 0, EffectItem::TypeColorOrNone};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
