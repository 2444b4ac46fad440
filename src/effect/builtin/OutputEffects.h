#pragma once

#include "effect/MoveEffect.h"
#include "effect/builtin/OutputShaderEffect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/EffectItemSelect.h"

namespace Effect {

// The placement items shared by "標準描画" and "映像再生": position, centre, rotation, zoom,
// aspect, transparency and blend mode; draws with the transform unless the context asks for the
// flat copy or nothing would resample the picture, which is then copied at whole pixels.
class BasicOutput : public MoveEffect, public OutputShaderEffect {
public:
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image) override;
    OutputView getOutputView(const Render::RenderContext& context) const override;
    std::optional<ImagePart> shownPart(const Render::RenderContext& context, uint32_t width,
                                       uint32_t height) const override;

protected:
    BasicOutput(const wchar_t* name, uint8_t media);

private:
    // The view with position and centre only, as the copying draw places the picture.
    OutputView placedView(const Render::RenderContext& context) const;
    // Nothing would resample the picture: no camera, group, depth, turn or zoom, whole pixels.
    bool isUnmoved(const Render::RenderContext& context, const ::Media::ResourceBuffer& image,
                   const ::Media::RenderBuffer& frame) const;

    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}, true};
    EffectItemNumber centreX{items, L"中心X", 0, -5000, 5000, 0.01};
    EffectItemNumber centreY{items, L"中心Y", 0, -5000, 5000, 0.01};
    EffectItemNumber centreZ{items, L"中心Z", 0, -5000, 5000, 0.01};
    EffectItemNumber angleX{items, L"X軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber angleY{items, L"Y軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber angleZ{items, L"Z軸回転", 0, -3600, 3600, 0.01};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.001};
    EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
    EffectItemSelect blend;
};

// "標準描画": the output of video inputs.
class VideoOutput : public BasicOutput {
public:
    static constexpr const wchar_t* effectName = L"標準描画";
    VideoOutput() : BasicOutput(effectName, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<VideoOutput>(); }
};

// "基本出力": the output of objects without one; places the picture in plain screen space,
// copying it pixel for pixel when nothing would resample it.
class SimpleOutput : public EffectBase, public OutputShaderEffect {
public:
    static constexpr const wchar_t* effectName = L"基本出力";
    SimpleOutput();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SimpleOutput>(); }
    void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image) override;
    OutputView getOutputView(const Render::RenderContext& context) const override;

    // Nothing would resample the picture: zoom 1, no rotation, whole position and centre, and no
    // depth to put it in perspective.
    static bool isPixelExact(const OutputView& view, double zoomFactor);

private:
    // The context's view moved by the rounded "X" and "Y", unless positions are applied.
    OutputView movedView(const Render::RenderContext& context) const;

    EffectItemNumber x{items, L"X", 0, -10000, 10000, 1};
    EffectItemNumber y{items, L"Y", 0, -10000, 10000, 1};
    EffectItemNumberGroup position{items, L"Group", {&x, &y}, true};
    EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
    EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
    EffectItemSelect blend;
};

} // namespace Effect
