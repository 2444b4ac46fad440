#pragma once

#include "cache/CacheService.h"
#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/BorderSpectrum.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "media/Color.h"
#include "media/PixelShader.h"

#include <array>
#include <memory>
#include <string>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "縁取り": an outline around the opaque part, in a colour or a tiled pattern image. Sizes up to
// directLimit take the exact alpha window sum: texel by texel below spectralFrom, as one FFT
// convolution from there on (the same sum within float rounding). Larger sizes walk a shrunk picture
// through the sampler, keeping the window near (2·directLimit + 1)² taps; that walk too is drawn
// from FFT convolutions, one a phase of the pixels' texel positions (BorderReduction), so that its
// cost stays flat in the size. Pictures whose grid a line cannot hold walk tap by tap.
class BorderFilter : public EffectBase, public Cache::CacheInstance {
public:
    static constexpr const wchar_t* effectName = L"縁取り";
    static constexpr int directLimit = 40;
    // From this size the convolution costs less than the taps (for a 1080p picture: at size 3
    // both take about 56 ms; at 9 the taps took 340 ms, the convolution 56).
    static constexpr int spectralFrom = 3;

    // How an outline pass sums the window.
    enum Outline : size_t { Direct, Scaled, Spectral, Phased, outlineKinds };
    // The outline passes of each kind, in colour and with the pattern; the 64-byte pass constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, outlineKinds> outlines;
        std::array<::Media::PixelShader, outlineKinds> patternOutlines;
        BorderSpectrum spectrum;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    BorderFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BorderFilter>(); }
    void preInputVideo(Render::RenderContext& context) override;
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // The outline alone, (w + 2·size) x (h + 2·size), without the picture. A pattern that cannot
    // be loaded draws the colour.
    ImagePtr createBorder(::Media::ResourceBuffer& image, int size, int blur, const ::Media::RGBF& color,
                          const std::wstring& patternFile) const;

private:
    EffectItemNumber size{items, L"サイズ", 5, 0, 500, 1};
    EffectItemNumber blur{items, L"ぼかし", 5, 0, 100, 1};
    EffectItemColor color{items, L"縁色", 255, 255, 255};
    EffectItemFile pattern;
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
