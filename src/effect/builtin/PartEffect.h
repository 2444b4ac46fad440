#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "部分フィルタ": the filter objects that follow it work on the whole frame rendered so far, and
// their result replaces the frame inside a mask placed in the frame (outside it, inverted).
class PartEffect : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"部分フィルタ";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader mask;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    PartEffect();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PartEffect>(); }

    // Asks ahead for the mask's scene frame or image file.
    void preInputVideo(Render::RenderContext& context) override;
    // The frame's own placement: the mask is placed in frame space.
    OutputView getOutputView(const Render::RenderContext& context) const override;
    void controlVideo(Render::RenderContext& context) override;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 1};
    EffectItemNumberGroup position{items, L"Group", {&x, &y}, true};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 0, 0, 1000, 1};
    EffectItemMaskSelect source{items, L"マスクの種類", &fitScene};
    EffectItemCheck fitScene{items, L"シーンの長さを合わせる", false};
    EffectItemCheck invert{items, L"マスクの反転", false};

protected:
    // Anchors only while a mask is chosen.
    void createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                      float height) override;

private:
    // The filtered frame over the whole frame at the offset, without blending.
    static void replaceWhole(::Media::RenderBuffer& frame, ::Media::ResourceBuffer& result, const int offset[2]);

    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
