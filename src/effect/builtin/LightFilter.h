#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "media/Color.h"
#include "media/PixelShader.h"

#include <array>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "ライト": light in a colour on the opaque part (inner) and around it (outer, growing the picture
// by the spread on every side); backlight takes the inner light from the transparent
// surroundings instead. Windows from runningSumsFrom on are summed by running sums.
class LightFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ライト";
    // From here running sums cost less than the windows' taps (a 1080p picture: 42 ms both at 4,
    // and at 99 the taps took 645 ms, the sums 44).
    static constexpr int runningSumsFrom = 4;

    // Box sums of the window: outer horizontal, outer vertical, inner horizontal, inner
    // vertical, backlight vertical.
    enum Pass : size_t { OuterHorizontal, OuterVertical, InnerHorizontal, InnerVertical, BacklightVertical };
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 5> passes;
        // The colour times 1 - alpha: the backlight between running sums.
        ::Media::PixelShader backlightTint;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    LightFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<LightFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    ImagePtr lightBySums(ImagePtr image, int size, float inner, float outer, const ::Media::RGBF& rgb) const;

    EffectItemNumber strength{items, L"強さ", 100, 0, 300, 0.1};
    EffectItemNumber spread{items, L"拡散", 25, 0, 500, 1};
    EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.1};
    EffectItemCheck backlight{items, L"逆光", false};
    EffectItemColor color{items, L"色", 255, 255, 255};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
