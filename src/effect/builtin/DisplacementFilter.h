#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/EffectItemSelect.h"
#include "media/PixelShader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "ディスプレイスメントマップ": the picture pushed about by a map image (a figure, a scene or an
// image file) placed on the object where the user drags it: moved, scaled about the centre or
// turned.
class DisplacementFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"ディスプレイスメントマップ";

    // The shaders' 48-byte constant block.
    struct Constants {
        float offset[2];
        float len[2];
        float inverseMaskSize[2];
        float angleS;
        float angleC;
        int32_t type;
        int32_t unused;
        // The map's centre in its texture, which may hold only the part the pass reads.
        float mapCentre[2];
    };

    // Moving and scaling, then turning.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 2> displacement;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    DisplacementFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<DisplacementFilter>(); }
    void preInputVideo(Render::RenderContext& context) override;
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
    bool procItemEvent(const ItemEvent& event) override;
    // Shows the amounts of the chosen way of pushing only.
    void updateItemState() override;

private:
    // The push amounts per axis of the way (0 move, 1 scale, 2 turn).
    std::array<float, 2> pushLength(const Render::RenderContext& context, int way) const;

    EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&x, &y}, true};
    EffectItemNumber angle{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 200, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.001};
    EffectItemNumber blur{items, L"ぼかし", 5, 0, 1000, 1};
    EffectItemNumber moveX{items, L"変形X", 0, -5000, 5000, 0.01};
    EffectItemNumber moveY{items, L"変形Y", 0, -5000, 5000, 0.01};
    EffectItemNumber scale{items, L"拡大変形", 0, -5000, 5000, 0.01};
    EffectItemNumber scaleAspect{items, L"拡大縦横", 0, -100, 100, 0.001};
    EffectItemNumber turn{items, L"回転変形", 0, -5000, 5000, 0.01};
    EffectItemSelect method;
    // Stores the next item's address only: the check is built after it.
    EffectItemMaskSelect map{items, L"マップの種類", &fitScene};
    EffectItemCheck fitScene{items, L"シーンの長さを合わせる", false};
    EffectItemCheck fitSize{items, L"元のサイズに合わせる", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
