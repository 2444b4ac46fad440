#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/builtin/StreakSlide.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/PixelShader.h"

#include <memory>
#include <optional>

namespace Gpu {
class Buffer;
}

namespace Effect {

// "放射ブラー": a radial blur toward a centre. Its blur is shared through the registered prototype
// (閃光 and the scene changes). Draws on the object worker under the GPU lock.
class BlurFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"放射ブラー";
    // The grown canvas stops at the texture limit.
    static constexpr int maxCanvas = 16384;

    // Below this many samples (line samples times canvas pixels) one pass samples each line in
    // full; above, passes of growing step cost the same at every amount.
    static constexpr double directSamples = 1 << 22;

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader radial;
        ::Media::PixelShader stepFour;
        ::Media::PixelShader stepTwo;
        ::Media::PixelShader stepTwoOutside;
        std::unique_ptr<Gpu::Buffer> constants;
        std::unique_ptr<Gpu::Buffer> stepConstants;
    };

    BlurFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BlurFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // A new image: every pixel averaged toward the centre (image centre plus x, y) over amount
    // percent of the way. Unless fixedSize the canvas grows to hold the streaks and the centre
    // offset (centreX, centreY of the caller's view) moves so that the picture stays in place.
    ImagePtr blur(::Media::ResourceBuffer& image, float& centreX, float& centreY, float amount, float x, float y,
                  bool fixedSize) const;

    // The canvas blur draws for these values, in the picture's texel coordinates (the picture spans
    // (0, 0) to (width, height)), with the samples of its longest line; moves the centre offset as
    // blur does. A caller whose streaks are all transparent needs only this.
    struct Canvas {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int samples = 0;
    };
    static Canvas canvasOf(uint32_t width, uint32_t height, float& centreX, float& centreY, float amount, float x,
                           float y, bool fixedSize);
    // The blur of canvasOf's canvas (amount above 0), or only the part of it given (in the canvas's
    // pixels): the same pixels there as the whole canvas has. A grown canvas can be many times
    // the frame, which shows a part of it.
    ImagePtr blurCanvas(::Media::ResourceBuffer& image, float amount, float x, float y, const Canvas& canvas,
                        const std::optional<ImagePart>& part) const;

private:
    // In the picture's texel coordinates: the whole canvas, and what to draw of it.
    ImagePtr steppedBlur(::Media::ResourceBuffer& image, float cx, float cy, float amount, const Canvas& whole,
                         const Canvas& drawn) const;

    EffectItemNumber amount{items, L"範囲", 20, 0, 80, 0.01};
    EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
    EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

// "方向ブラー": a blur along one direction, reaching the length on both sides of every pixel.
class BlurDirectionFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"方向ブラー";

    struct CommonResource {
        CommonResource();
        ~CommonResource();
        // Short blurs sample every texel per pixel; long ones slide along lines.
        ::Media::PixelShader direction;
        StreakSlide slide;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    BlurDirectionFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BlurDirectionFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // A new image; angle 0 blurs vertically. The backward samples step stepRatio times as far.
    ImagePtr blur(::Media::ResourceBuffer& image, float length, float angle, float stepRatio, bool fixedSize) const;

private:
    EffectItemNumber length{items, L"範囲", 20, 0, 1000, 1};
    EffectItemNumber angle{items, L"角度", 50, -3600, 3600, 0.01};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
