/*
 * Declares the colour-shift filter. The distance, angle and strength items are read per frame. The
 * type selector uses a list built in the .cpp and must be initialised in the constructor. Its
 * shader and constants are shared through SharedGpuResource.
 */
#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "色ずれ": two colour channels pulled apart along an angle, the picture padded to hold them.
class ColorShiftFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"色ずれ";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader shift;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    ColorShiftFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ColorShiftFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    // In pixels. The padding around the result is derived from it.
    EffectItemNumber distance{items, L"ずれ幅", 5, 0, 2000, 0.1};
    // Degrees. The default of 90 gives a shift along x only.
    EffectItemNumber angle{items, L"角度", 90, -3600, 3600, 0.01};
    // A percentage, passed to the shader as alpha from 0 to 1.
    EffectItemNumber strength{items, L"強さ", 100, 0, 100, 1};
    // Constructed in the .cpp with the six-entry list. filterVideo ignores values outside 0 to 5.
    EffectItemSelect type;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
