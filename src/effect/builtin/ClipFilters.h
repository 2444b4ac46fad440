#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/PixelShader.h"

#include <array>
#include <memory>

namespace Gpu {
class Buffer;
}

// Filters that cut part of the object's picture away by multiplying it with a drawn mask.
namespace Effect {

inline constexpr const wchar_t* clipCategory = L"クリッピング";

// "クリッピング": pixels cut off the four sides. Unless "中心の位置を変更" is on, the object's centre
// offset moves with the cut so that the remaining pixels stay where they were, also under
// rotation and zoom. On the focus object each side offers a drag handle.
class ClipFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"クリッピング";

    ClipFilter() : EffectBase(effectName, KindFilter, MediaVideo) { category = clipCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ClipFilter>(); }
    void procAnchor(Render::RenderContext& context, float width, float height) override;
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

private:
    // The handle of one side at an object-space point, unless the side's item cannot take a
    // value at this frame.
    void addEdgeAnchor(Render::RenderContext& context, const std::shared_ptr<EffectBase>& owner,
                       const EffectItemNumber& side, const Anchor::Float4& point, const Anchor::Matrix4& matrix,
                       Anchor::AnchorItem::Flags flags) const;

    EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
    EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
    EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
    EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
    EffectItemCheck recentre{items, L"中心の位置を変更", false};
};

// "斜めクリッピング": one side of a line, or a band along it, is kept.
class LineClipFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"斜めクリッピング";

    // The edge mask (width 0) and the band mask, and their constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 2> masks;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    LineClipFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<LineClipFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // Cuts the image in place: width 0 keeps the side the angle's direction points to, a positive
    // width keeps a band of that width, a negative one cuts it. The edges soften over blur + 1.
    void clipImage(::Media::ResourceBuffer& image, float angle, int width, float centreX, float centreY,
                   int blur) const;

private:
    EffectItemNumber centreX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centreY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup centre{items, L"Group", {&centreX, &centreY}, true};
    EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
    EffectItemNumber width{items, L"幅", 0, -2000, 2000, 1};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "扇クリッピング": a sector around a centre is cut away.
class AngleClipFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"扇クリッピング";

    // The sector masks below 180 degrees and from 180 on, and their constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 2> masks;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    AngleClipFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<AngleClipFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // Cuts the sector from the base angle over the range (degrees) in place; with centred the
    // base angle is the sector's middle. A range of 0 keeps everything, 360 and more nothing.
    void clipImage(::Media::ResourceBuffer& image, float base, float range, float centreX, float centreY, int blur,
                   bool centred) const;

private:
    EffectItemNumber centreX{items, L"中心X", 0, -5000, 5000, 0.1};
    EffectItemNumber centreY{items, L"中心Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup centre{items, L"Group", {&centreX, &centreY}, true};
    EffectItemNumber base{items, L"基準角", 0, -3600, 3600, 0.01};
    EffectItemNumber range{items, L"範囲角", 90, -360, 360, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
    EffectItemCheck centred{items, L"基準角を中央にする", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "マスク": the luminance of a figure, scene or image, placed on the object, is its alpha.
class MaskFilter : public MoveXYAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"マスク";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader sample;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    MaskFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MaskFilter>(); }
    void preInputVideo(Render::RenderContext& context) override;
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
    EffectItemNumberGroup position{items, L"Group", {&x, &y}, true};
    EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber blur{items, L"ぼかし", 0, 0, 1000, 1};
    EffectItemMaskSelect source{items, L"マスクの種類", &fitScene};
    EffectItemCheck fitScene{items, L"シーンの長さを合わせる", false};
    EffectItemCheck invert{items, L"マスクの反転", false};
    EffectItemCheck fitImage{items, L"元のサイズに合わせる", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
