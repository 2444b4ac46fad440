#pragma once

#include "effect/EffectBase.h"
#include "effect/SharedGpuResource.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "media/ComputeShader.h"
#include "media/PixelShader.h"

#include <array>
#include <memory>

namespace Gpu {
class Buffer;
}

namespace Effect {

// The edge modes of the shared box blur: the image grows by the blur, or keeps its size with
// transparent or clamped edges.
enum class BlurMode { Expand, FixedTransparent, FixedClamp };

// "ぼかし": the box blur repeated per axis, optionally around a light transform. Its shader set is
// also the shared box blur that other effects reach through the registered prototype (blur,
// boxBlur). Passes run on the object worker under the GPU lock.
class BokashiFilter : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"ぼかし";

    // Pixel and compute passes for each mode, horizontal then vertical, the compute passes of two
    // boxes in one, those along rows writing columns (expand, transparent, clamp), and the pass
    // constants.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        std::array<::Media::PixelShader, 6> pixelPasses;
        std::array<::Media::ComputeShader, 6> computePasses;
        std::array<::Media::ComputeShader, 6> twicePasses;
        std::array<::Media::ComputeShader, 3> transposedPasses;
        std::unique_ptr<Gpu::Buffer> constants;
    };

    BokashiFilter();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<BokashiFilter>(); }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;

    // Two box passes per axis (n - n/2, then n/2), both in one compute pass, horizontal first when
    // both axes blur (the boxes of one axis commute with the other's); aspect > 0 shortens the
    // vertical size, < 0 the horizontal one. Expand grows the image by twice the size per axis. Takes the
    // image; returns it when there is nothing to do.
    ImagePtr blur(ImagePtr image, int size, float aspect, BlurMode mode) const;
    // One vertical and one horizontal expanding pass of the radius: a plain box blur.
    ImagePtr boxBlur(ImagePtr image, unsigned radius) const;
    // One box pass of the mode along one axis into a width x height image: the window of
    // 2·range + 1 texels as a running sum. Takes the image; returns it when range is 0. Under the
    // GPU lock.
    ImagePtr boxPass(ImagePtr image, BlurMode mode, bool vertical, uint32_t width, uint32_t height, int range) const;
    // Null without a GPU.
    CommonResource* getCommonResource() const { return resource.get(); }
    // One pass into a width x height image; the input itself when range is 0. The pixel passes
    // sum each window anew (the reference the running sums are held to); the compute passes slide.
    ImagePtr blurPixelShader(ImagePtr image, ::Media::PixelShader& shader, uint32_t width, uint32_t height,
                             int range) const;
    ImagePtr blurComputeShader(ImagePtr image, ::Media::ComputeShader& shader, uint32_t width, uint32_t height,
                               int range, bool vertical) const;

    // The light transform around a blur: rgb' = e^(clamp(rgb) · base + 1), and back with
    // (ln(rgb) - 1) · baseInverse; alpha unchanged. Each makes a new image of the input's size.
    static ImagePtr lightExpand(::Media::ResourceBuffer& image, float base);
    static ImagePtr lightCompress(::Media::ResourceBuffer& image, float baseInverse);

private:
    // The boxes of one axis: range, then secondRange (none when 0).
    struct AxisBoxes {
        int range;
        int secondRange;
    };
    // The texels a box pass reads, the input's top left inputWidth x inputHeight, and writes, the
    // output's top left width x height.
    struct PassArea {
        uint32_t inputWidth;
        uint32_t inputHeight;
        uint32_t width;
        uint32_t height;
    };
    // One compute pass of the boxes (both in one pass when secondRange > 0).
    void dispatchPass(::Media::ResourceBuffer& input, ::Media::ResourceBuffer& output, ::Media::ComputeShader& shader,
                      PassArea area, AxisBoxes boxes, bool vertical) const;
    // The boxes along one axis in the mode's compute pass.
    void dispatchBoxes(::Media::ResourceBuffer& input, ::Media::ResourceBuffer& output, BlurMode mode, bool vertical,
                       PassArea area, AxisBoxes boxes) const;
    // blur's boxes in Expand mode.
    ImagePtr expandingPasses(ImagePtr image, int vertical, int horizontal) const;
    // The boxes of both axes, each axis's in one pass along rows that writes columns.
    ImagePtr rowPasses(ImagePtr image, BlurMode mode, AxisBoxes vertical, AxisBoxes horizontal) const;
    // blur's two boxes of one axis (size - size/2, then size/2) in a fixed-size mode.
    ImagePtr axisBoxes(ImagePtr image, BlurMode mode, bool vertical, int size) const;

    EffectItemNumber size{items, L"範囲", 5, 0, 1000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber light{items, L"光の強さ", 0, 0, 60, 0.1};
    EffectItemCheck fixedSize{items, L"サイズ固定", false};
    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
