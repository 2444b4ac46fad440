/*
 * Declares the monochrome filter with its strength, colour and keep-luma items and a GPU resource
 * shared between instances that holds the shader and its own constant buffer.
 */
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

// "単色化": the colours moved towards one colour, keeping each pixel's luma when asked.
class MonochromeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"単色化";

    struct CommonResource {
        CommonResource();
        // Defined in the .cpp, where Gpu::Buffer is complete, as the unique_ptr's deleter needs.
        ~CommonResource();
        ::Media::PixelShader monochrome;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    MonochromeFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MonochromeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    // Divided by 100 when drawn, so the range maps to 0…1.
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemColor color{items, L"色", 255, 255, 255};
    EffectItemCheck keepLuminance{items, L"輝度を保持する", true};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
