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

// "特定色域変換": pixels near one colour (by the key map of "クロマキー", whose registered
// prototype it borrows) take another colour's chroma and a luma scaled between the two.
class ColorChangeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"特定色域変換";

    // The plain and the edge-corrected change shaders and the constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader change;
        ::Media::PixelShader changeEdge;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    ColorChangeFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ColorChangeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
    EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
    EffectItemNumber edgeRange{items, L"境界補正", 1, 0, 8, 1};
    EffectItemColor before{items, L"変換前の色", 0, 0, 0, EffectItem::TypeColorOrNone};
    EffectItemColor after{items, L"変換後の色", 255, 255, 255, EffectItem::TypeColorOrNone};
    EffectItemCheck colorCorrection{items, L"色彩補正", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
