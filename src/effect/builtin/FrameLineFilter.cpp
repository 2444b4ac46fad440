/*
 * Draws a rectangular frame line, in one colour or in a tiled pattern image, onto a new canvas
 * that is larger than the picture by the gap and the line width on each side. preInputVideo asks
 * the VRAM cache for the pattern ahead of time, and filterVideo fetches it under the GPU lock.
 * Both shaders share one constant buffer, and a pattern without a texture falls back to the colour
 * shader.
 */
#include "effect/builtin/FrameLineFilter.h"

#include "effect/builtin/FilterPasses.h"
#include "effect/input/MovieLoad.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "shaders/FrameLine_frame_ps.h"
#include "shaders/FrameLine_patternFrame_ps.h"

#include <algorithm>
#include <cassert>

namespace Effect {

namespace {

// Laid out as the shaders' constant buffer; the assert keeps it at three 16-byte rows.
struct FrameConstants {
    float color[4];
    float center[2];
    float offset[2];
    float dist[2];
    float radius;
    float len;
};
static_assert(sizeof(FrameConstants) == 48);

} // namespace

FrameLineFilter::CommonResource::CommonResource()
{
    frame.loadFromMemory(FrameLine_frame_ps);
    patternFrame.loadFromMemory(FrameLine_patternFrame_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(FrameConstants));
}

FrameLineFilter::CommonResource::~CommonResource() = default;

FrameLineFilter::FrameLineFilter()
    : EffectBase(effectName, KindFilter, MediaVideo),
      pattern(items, L"パターン画像", getMediaFileFilter(MediaFileKind::image), L"")
{
    category = L"装飾";
}

// Requests the pattern before the filter runs, so that filterVideo's getResource finds it already
// asked for; with no path or no cache service nothing is requested.
void FrameLineFilter::preInputVideo(Render::RenderContext&)
{
    if (!pattern.path.empty() && cacheService) {
        cacheService->getVramCache().requestResource(pattern.path);
    }
}

EffectBase::ImagePtr FrameLineFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    // First: waiting for the cache lets other tasks use the GPU and its bindings meanwhile.
    std::shared_ptr<::Media::ResourceBuffer> tile;
    if (!pattern.path.empty() && cacheService) {
        tile = cacheService->getVramCache().getResource(pattern.path);
    }
    const int s = FilterPasses::nearest(size.getValue(context));
    const int gapX = FilterPasses::nearest(x.getValue(context));
    const int gapY = FilterPasses::nearest(y.getValue(context));
    const auto w = static_cast<int64_t>(image->width);
    const auto h = static_cast<int64_t>(image->height);
    // Sizes are computed in 64 bits because the width is unsigned: with w 100, size 0 and X -60
    // the canvas would be -20 wide, which the check below rejects instead of letting it wrap.
    const int64_t W = w + 2 * (int64_t{gapX} + s);
    const int64_t H = h + 2 * (int64_t{gapY} + s);
    if (W < 1 || H < 1) {
        return nullptr;
    }
    const int r = FilterPasses::nearest(roundness.getValue(context));
    auto result = std::make_unique<::Media::ResourceBuffer>(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    const ::Media::RGBF line = color.getColor(context);
    // With w 100, X 5 and size 10: W is 130, the centre is 65, the offset (the picture's corner
    // relative to the canvas) is -15 and dist is 65.5. The radius is clamped to half the smaller
    // side.
    const FrameConstants constants = {{line.r, line.g, line.b, 1.0f},
                                      {static_cast<float>(W) / 2.0f, static_cast<float>(H) / 2.0f},
                                      {static_cast<float>(w - W) / 2.0f, static_cast<float>(h - H) / 2.0f},
                                      {static_cast<float>(w + 1) / 2.0f + static_cast<float>(gapX + s),
                                       static_cast<float>(h + 1) / 2.0f + static_cast<float>(gapY + s)},
                                      static_cast<float>(std::min<int64_t>({W / 2, H / 2, r})),
                                      static_cast<float>(s)};
    // A pattern that cannot be loaded draws the colour.
    const bool patterned = tile && tile->hasTexture();
    ::Media::GpuPass pass(patterned ? resource->patternFrame : resource->frame);
    // The picture is bound first and the pattern after it, only when the pattern shader is used.
    pass.constants(*resource->constants, constants).input(*image);
    if (patterned) {
        pass.input(*tile);
    }
    pass.target(*result).draw();
    return result;
}

} // namespace Effect
