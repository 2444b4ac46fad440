#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Effect {

// The one-pass filters of "加工". Each shader reads the image with integer loads and takes its
// constants from the shared constant buffer; the output keeps the input size.

// "シャープ": unsharp masking against the size-kept box blur of "ぼかし", whose registered
// prototype it borrows; colours stay within 0 and the pixel's alpha.
class ShapeFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"シャープ";

    struct CommonResource {
        CommonResource();
        ::Media::PixelShader unsharp;
    };

    ShapeFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ShapeFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber level{items, L"強さ", 50, 0, 800, 0.1};
    EffectItemNumber size{items, L"範囲", 5, 0, 100, 1};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "ノイズ除去": an edge-keeping smoothing over a square of neighbours.
class NoiseReductionFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ノイズ除去";

    struct CommonResource {
        CommonResource();
        ::Media::PixelShader noiseReduction;
    };

    NoiseReductionFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<NoiseReductionFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber level{items, L"強さ", 100, 0, 100, 0.1};
    EffectItemNumber size{items, L"範囲", 2, 1, 8, 1};
    EffectItemNumber threshold{items, L"しきい値", 20, 0, 200, 1};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "インターレース解除": rebuilds the odd or the even rows from their neighbours, or blends
// every row with both of them.
class DeinterlaceFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"インターレース解除";

    struct CommonResource {
        CommonResource();
        ::Media::PixelShader deinterlace;
    };

    DeinterlaceFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<DeinterlaceFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemSelect method;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
