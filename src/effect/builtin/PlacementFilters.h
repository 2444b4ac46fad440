#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/OutputShaderEffect.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

// Filters that arrange the object's picture: repeated in a grid, or cut into separate objects.
namespace Effect {

inline constexpr const wchar_t* placementCategory = L"配置";

// "画像ループ": the picture repeated in a grid and shifted around its edges; with
// "個別オブジェクト" each repetition is drawn as an object of its own.
class ImageLoop : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"画像ループ";
    // The wrapping shift, made once on the prototype.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader wrapShift;
    };

    ImageLoop() : EffectBase(effectName, KindFilter, MediaVideo) { category = placementCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ImageLoop>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    // A new texture of the size showing the image from the shift (in pixels) on, wrapped.
    ImagePtr drawShifted(::Media::ResourceBuffer& image, uint32_t width, uint32_t height, float shiftX,
                         float shiftY) const;

    EffectItemNumber columns{items, L"横回数", 1, 1, 100, 1};
    EffectItemNumber rows{items, L"縦回数", 1, 1, 100, 1};
    EffectItemNumber offsetX{items, L"オフセットX", 0, -10000, 10000, 0.001};
    EffectItemNumber offsetY{items, L"オフセットY", 0, -10000, 10000, 0.001};
    EffectItemCheck individual{items, L"個別オブジェクト", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "オブジェクト分割": the picture cut into a grid of pieces, each drawn as an object of its own.
class ObjectDivide : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"オブジェクト分割";
    ObjectDivide() : EffectBase(effectName, KindFilter, MediaVideo) { category = placementCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ObjectDivide>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber columns{items, L"横分割数", 10, 1, 100, 1};
    EffectItemNumber rows{items, L"縦分割数", 10, 1, 100, 1};
};

// "オフスクリーン描画": the object drawn into a frame-sized picture as its output would place it,
// so that the filters after it work on the object as it stands in the frame.
class TempDraw : public EffectBase, public OutputShaderEffect {
public:
    static constexpr const wchar_t* effectName = L"オフスクリーン描画";
    TempDraw() : EffectBase(effectName, KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TempDraw>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
};

} // namespace Effect
