/*
 * Declares the colour-adjust filter and the category name that the other colour filters also use.
 * Each instance owns its items. The shader and the constant buffer sit in a CommonResource that
 * SharedGpuResource shares between instances and that filterVideo fills each frame.
 */
#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// The menu category of the colour filters.
inline constexpr const wchar_t* colorCategory = L"色調整";

// "色調補正": brightness and contrast of the colour, its hue turned and its luma and chroma scaled.
class ColorFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"色調補正";

    // The adjust shader and its constant buffer, which the constructor sizes for AdjustConstants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader adjust;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    ColorFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ColorFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    // A percentage. The default of 100 gives a brightness offset of 0 once contrast is at 100.
    EffectItemNumber brightness{items, L"明るさ", 100, 0, 200, 0.01};
    EffectItemNumber contrast{items, L"コントラスト", 100, 0, 200, 0.01};
    // Degrees, turned into radians before they reach the shader.
    EffectItemNumber hue{items, L"色相", 0, -3600, 3600, 0.01};
    EffectItemNumber luminance{items, L"輝度", 100, 0, 200, 0.01};
    EffectItemNumber chroma{items, L"彩度", 100, 0, 200, 0.01};
    // Passed to the shader as processSaturate, 1 or 0.
    EffectItemCheck saturate{items, L"飽和する", true};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
