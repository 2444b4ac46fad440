#pragma once

#include "effect/MoveXYAnchorEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/PixelShader.h"

#include <memory>

// The filters of "基本効果" that change how the object is placed, and 反転, which flips and
// inverts the picture. A later one works on what an earlier one left in the context's view.
namespace Effect {

inline constexpr const wchar_t* basicCategory = L"基本効果";

// "座標": moves the object by X, Y, Z.
class BasicMove : public MoveXYZAnchorEffect {
public:
    static constexpr const wchar_t* effectName = L"座標";
    BasicMove();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicMove>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}, true};
};

// "拡大率": the zoom of all axes, then of each.
class BasicScale : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"拡大率";
    BasicScale() : EffectBase(effectName, KindFilter, MediaVideo) { category = basicCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicScale>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
    EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
    EffectItemNumber z{items, L"Z", 100, 0, 10000, 0.001};
};

// "透明度".
class BasicAlpha : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"透明度";
    BasicAlpha() : EffectBase(effectName, KindFilter, MediaVideo) { category = basicCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicAlpha>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
};

// "回転": degrees about each axis.
class BasicAngle : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"回転";
    BasicAngle() : EffectBase(effectName, KindFilter, MediaVideo) { category = basicCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicAngle>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber x{items, L"X", 0, -3600, 3600, 0.01};
    EffectItemNumber y{items, L"Y", 0, -3600, 3600, 0.01};
    EffectItemNumber z{items, L"Z", 0, -3600, 3600, 0.01};
};

// "領域拡張": grows the canvas by margins, transparent or repeating the edge pixels.
class BasicExpand : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"領域拡張";
    BasicExpand() : EffectBase(effectName, KindFilter, MediaVideo) { category = basicCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicExpand>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
    EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
    EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
    EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
    EffectItemCheck fill{items, L"塗りつぶし", false};
};

// "反転": mirrors, then inverts luminance and hue, then alpha; one pass per group that is on.
class BasicInvert : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"反転";
    // The three pass shaders, made once on the prototype.
    struct CommonResource {
        CommonResource();
        ::Media::PixelShader flip;
        ::Media::PixelShader color;
        ::Media::PixelShader alpha;
    };

    BasicInvert() : EffectBase(effectName, KindFilter, MediaVideo) { category = basicCategory; }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BasicInvert>(); }
    // Without a GPU (tools, tests of the registry) there is nothing to build.
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

private:
    EffectItemCheck vertical{items, L"上下反転", false};
    EffectItemCheck horizontal{items, L"左右反転", false};
    EffectItemCheck luminance{items, L"輝度反転", false};
    EffectItemCheck hue{items, L"色相反転", false};
    EffectItemCheck transparency{items, L"透明度反転", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
