#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "枠線": a rectangular frame with rounded corners around the whole picture, at a gap from it, in
// a colour or a tiled pattern image.
class FrameLineFilter : public EffectBase, public Cache::CacheInstance {
public:
    static constexpr const wchar_t* effectName = L"枠線";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader frame;
        ::Media::PixelShader patternFrame;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    FrameLineFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FrameLineFilter>(); }
    void preInputVideo(Render::RenderContext& context) override;
    // No image when the gaps leave no frame.
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber x{items, L"X", 0, -1000, 1000, 1};
    EffectItemNumber y{items, L"Y", 0, -1000, 1000, 1};
    EffectItemNumber size{items, L"サイズ", 10, 0, 1000, 1};
    EffectItemNumber roundness{items, L"丸み", 0, 0, 1000, 1};
    EffectItemColor color{items, L"枠色", 255, 255, 255};
    EffectItemFile pattern;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
