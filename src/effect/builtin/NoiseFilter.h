#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <array>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "ノイズ": an animated value-noise pattern multiplied into the object's alpha or its colour.
// The pattern moves with time and with two draws of the seed.
class NoiseFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ノイズ";

    // The shader's 48-byte constant block, as the shader declares it.
    struct Constants {
        float step[3];
        int32_t type;
        float offset[2];
        float cycle[2];
        float accelerate;
        float level;
        float limit;
        float limitRatio;
    };

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        // One a type ("Type1" … "Type6").
        std::array<::Media::PixelShader, 6> noise;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    NoiseFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<NoiseFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber level{items, L"強さ", 100, 0, 200, 0.1};
    EffectItemNumber speedX{items, L"速度X", 0, -800, 800, 0.1};
    EffectItemNumber speedY{items, L"速度Y", 0, -800, 800, 0.1};
    EffectItemNumber changeSpeed{items, L"変化速度", 0, 0, 800, 0.1};
    EffectItemNumber cycleX{items, L"周期X", 1, 0, 100, 0.01};
    EffectItemNumber cycleY{items, L"周期Y", 1, 0, 100, 0.01};
    EffectItemNumber threshold{items, L"しきい値", 0, 0, 100, 0.1};
    EffectItemInteger seed{items, L"シード", 0, 0, 100};
    EffectItemSelect blend;
    EffectItemSelect type;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
