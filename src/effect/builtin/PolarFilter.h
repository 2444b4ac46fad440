#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "極座標変換": the picture bent round a circle, its top at the centre, on a square canvas; it
// can turn and wind into a spiral.
class PolarFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"極座標変換";

    // The shader's 32-byte constant block.
    struct Constants {
        float rsize;
        float offset;
        float pix;
        float pia;
        float pio;
        float kx;
        float ky;
        float unused;
    };

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader polar;
        // The same mapping with one sample a pixel, for where no footprint reaches 1.05 texels.
        ::Media::PixelShader polarOneSample;
        std::unique_ptr<Gpu::Buffer> constants;
        // The canvas position of the target's first pixel (float2, then 8 unused bytes).
        std::unique_ptr<Gpu::Buffer> partOrigin;
    };

    PolarFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = L"変形"; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PolarFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // The constants for a picture of the size and the item values.
    static Constants constantsFor(uint32_t width, uint32_t height, double centerWidth, double zoom, double angle,
                                  double spiral);
    // The square of the canvas's pixels (first, end) on both axes, round the centre, outside which
    // every footprint is under 1.05 texels; the whole side when a footprint can reach it anywhere.
    static std::pair<uint32_t, uint32_t> averagedSquare(const Constants& constants, uint32_t side);

private:
    EffectItemNumber centerWidth{items, L"中心幅", 0, 0, 2000, 1};
    EffectItemNumber zoom{items, L"拡大率", 100, 100, 800, 0.01};
    EffectItemNumber angle{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber spiral{items, L"渦巻", 0, -8, 8, 0.001};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
