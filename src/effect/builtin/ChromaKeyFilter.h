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

// The menu category of the key and extraction filters.
inline constexpr const wchar_t* keyCategory = L"抽出";

// "クロマキー": pixels whose hue and saturation lie near the key colour's become transparent, with
// optional colour correction of the key's spill and erosion of its edge. Its key map also serves
// "特定色域変換", through the registered prototype.
class ChromaKeyFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"クロマキー";

    // The key-map shader, the plain and the edge-corrected combine shaders, the constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader keyMap;
        ::Media::PixelShader combine;
        ::Media::PixelShader combineEdge;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    ChromaKeyFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ChromaKeyFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // A new image of the input's size: per texel the correction measure, U, V and the key factor
    // (0 at the key, 1 away from it). Leaves the class's constants written and bound at pixel
    // slot 0. Under the GPU lock; needs the resource.
    // Named at the call: {.color = true}.
    struct Corrections {
        bool color = false;
        bool transparency = false;
    };
    ImagePtr createKeyMap(::Media::ResourceBuffer& image, const ::Media::RGBF& key, float hueRange,
                          float saturationRange, int edgeRange, Corrections corrections) const;

private:
    EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
    EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
    EffectItemNumber edgeRange{items, L"境界補正", 1, 0, 8, 1};
    EffectItemColor key{items, L"基準色", 0, 0, 0, EffectItem::TypeColorOrNone};
    EffectItemCheck colorCorrection{items, L"色彩補正", false};
    EffectItemCheck transparencyCorrection{items, L"透過補正", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
