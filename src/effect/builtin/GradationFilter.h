#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "グラデーション": a linear, round, square or band gradient between two colours, either of which
// may be none (transparent), blended atop the picture with one of the blend modes. Its centre is
// an anchor in the preview.
class GradationFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"グラデーション";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader gradient;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    GradationFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<GradationFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup center{items, L"Group", {&centerX, &centerY}, true};
    EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
    EffectItemNumber width{items, L"幅", 100, 0, 2000, 1};
    EffectItemSelect blend;
    EffectItemSelect shape;
    EffectItemColor startColor{items, L"開始色", 255, 255, 255, EffectItem::TypeColorOrNone};
    EffectItemColor endColor{items, L"終了色", 0, 0, 0, EffectItem::TypeColorOrNone};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
