#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/ComputeShader.h"
#include "media/PixelShader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "ラスター": the rows (or columns) shifted sideways along a running wave, plain or built of
// sinusoids of random amplitudes. The canvas grows by the wave's reach on both sides.
class RasterFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ラスター";

    // The shaders' 32-byte constant block.
    struct Constants {
        int32_t type;
        float length;
        float cycle;
        float PI2divideRange;
        float divideRange;
        // Spans of this many texels and more are averaged from the line sums.
        int32_t sumsFrom;
        float unused[2];
    };

    // Spans shorter than this are read texel by texel: exact, and as cheap as the two reads of
    // the sums with their set-up pass.
    static constexpr int32_t sumsFrom = 32;

    // Horizontal, vertical, and the two with random amplitudes; the running sums along the lines.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 4> raster;
        ::Media::ComputeShader lineSums;
        std::unique_ptr<Gpu::Buffer> constants;
        std::unique_ptr<Gpu::Buffer> sumConstants;
    };

    RasterFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = L"変形"; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<RasterFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber reach{items, L"横幅", 100, 0, 2000, 1};
    EffectItemNumber range{items, L"高さ", 100, 0, 2000, 1};
    EffectItemNumber cycleSpeed{items, L"周期", 1, -40, 40, 0.01};
    EffectItemCheck vertical{items, L"縦ラスター", false};
    EffectItemCheck randomAmplitude{items, L"ランダム振幅", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
