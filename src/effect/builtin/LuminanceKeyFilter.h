#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Effect {

// "ルミナンスキー": dark, bright, both or middle parts of the picture become transparent by their
// luma against a reference and a range, ramped or cut hard.
class LuminanceKeyFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ルミナンスキー";

    // Its constants go in the shared constant buffer.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader luminanceKey;
    };

    LuminanceKeyFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<LuminanceKeyFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber reference{items, L"基準輝度", 2048, -4096, 8192, 1};
    EffectItemNumber range{items, L"輝度範囲", 512, 0, 4096, 1};
    EffectItemSelect mode;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
