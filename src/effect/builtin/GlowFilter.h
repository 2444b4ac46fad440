#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/StreakSlide.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "グロー": the bright part of the picture spread as a soft glow (shape 0) or as streaks in a
// cross or a line, added around the picture.
class GlowFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"グロー";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        // Short streaks sample every texel of the streak per pixel; long ones slide along lines.
        ::Media::PixelShader streak;
        StreakSlide slide;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    GlowFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<GlowFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    // Adds one streak of the light onto the canvas; a length of 0 or less adds nothing.
    void addStreak(::Media::ResourceBuffer& canvas, ::Media::ResourceBuffer& light, float length, float backward,
                   float degrees) const;

    EffectItemNumber strength{items, L"強さ", 40, 0, 500, 0.01};
    EffectItemNumber spread{items, L"拡散", 50, 0, 500, 1};
    EffectItemNumber angle{items, L"角度", 25, -3600, 3600, 0.01};
    EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
    EffectItemNumber ratio{items, L"比率", 100, 0, 100, 0.1};
    EffectItemNumber blur{items, L"ぼかし", 1, 0, 50, 1};
    EffectItemSelect shape;
    EffectItemColor color{items, L"光色", 0, 0, 0, EffectItem::TypeColorOrNone};
    EffectItemCheck lightOnly{items, L"光成分のみ", false};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
