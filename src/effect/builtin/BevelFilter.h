/*
 * Declares 凸エッジ. Its relief shader and constant buffer live in a CommonResource that is built once
 * on the prototype and shared with each copy through SharedGpuResource, so copies build no GPU
 * objects of their own.
 */
#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "凸エッジ": lights the edge of the opaque part facing along the angle and shades the other.
class BevelFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"凸エッジ";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader relief;
        // Gpu::Buffer is only declared in this header, so the destructor is defined out of line
        // where the type is complete.
        std::unique_ptr<Gpu::Buffer> constants;
    };

    BevelFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BevelFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber width{items, L"幅", 4, 0, 100, 1};
    EffectItemNumber height{items, L"高さ", 1, 0, 3, 0.01};
    EffectItemNumber angle{items, L"角度", 45, -3600, 3600, 0.01};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
