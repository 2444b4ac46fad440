/*
 * Runs the filter objects that follow this one on a copy of the frame drawn so far, then writes
 * their result back into the frame inside the chosen mask shape, or outside it when the invert box
 * is set. controlVideo runs the later filters through the render context and works out where the
 * possibly resized result sits against the frame. It then either copies the result over the whole
 * frame (no mask, or a mask with no area) or draws it through the mask pixel shader, with a blend
 * state picked by the invert box. The shader and its constant buffer live in CommonResource behind
 * SharedGpuResource.
 */
#include "effect/builtin/PartEffect.h"

#include "edit/Object.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/item/EffectItemNumber.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/PartMask_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Effect {

namespace {

// Constants of the mask shader: the pixel offset of the filtered result, the shift from frame
// pixels to the mask centre, the reciprocal of the drawn mask size, and the sine and cosine of the
// rotation.
struct PartConstants {
    int32_t offset[2];
    float offsetMask[2];
    float inverseMaskSize[2];
    float angleS;
    float angleC;
};
// Eight 4-byte values with no padding fill two whole 16-byte registers; the constant buffer is
// created with this size.
static_assert(sizeof(PartConstants) == 32);

// Blend states of the shared list: the filtered frame where the mask's second output is 1, or
// where it is 0.
constexpr size_t inside = 6;
constexpr size_t outside = 5;
constexpr size_t blendOff = 4;
// Linear with a transparent border.
constexpr size_t borderSampler = 0;
// The figure value that chooses no mask at all.
constexpr int noMask = 0;

} // namespace

// The constant buffer starts without data and is filled on each draw in controlVideo.
PartEffect::CommonResource::CommonResource()
{
    mask.loadFromMemory(PartMask_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(PartConstants));
}

PartEffect::CommonResource::~CommonResource() = default;

PartEffect::PartEffect() : MoveXYAnchorEffect(effectName, KindControl, MediaVideo)
{
    target = TargetVideo;
    // Anchor drags on the frame edit the X/Y group.
    positionGroup = &position;
}

void PartEffect::preInputVideo(Render::RenderContext& context)
{
    source.preloadMaskImage(context);
}

OutputView PartEffect::getOutputView(const Render::RenderContext& context) const
{
    // Only the position and centre are zeroed; everything else in the view is kept.
    OutputView view = context.view;
    view.x = 0;
    view.y = 0;
    view.z = 0;
    view.cx = 0;
    view.cy = 0;
    view.cz = 0;
    return view;
}

void PartEffect::replaceWhole(::Media::RenderBuffer& frame, ::Media::ResourceBuffer& result, const int offset[2])
{
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // The shared constants hold four ints; the last two are unused here and set to zero.
    const int32_t constants[4] = {offset[0], offset[1], 0, 0};
    resources.shaders.setSharedConstants(constants);
    resources.shaders.general(Resource::ShaderList::OffsetCopy)
        .draw(frame, result, &resources.shaders.sharedConstantBuffer(), resources.blendStates.get(blendOff));
}

void PartEffect::controlVideo(Render::RenderContext& context)
{
    // Cleared before the early returns, so the camera and group controls are off even when nothing
    // is drawn.
    context.view.cameraControl = nullptr;
    context.view.groupControl = nullptr;
    ::Media::RenderBuffer* frame = context.view.target;
    if (frame == nullptr || !frame->hasTexture() || !resource) {
        return;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "controls draw under the GPU lock");
    const int width = static_cast<int>(frame->width);
    const int height = static_cast<int>(frame->height);
    context.createObjectChain(1);
    // The later filters get a copy of the frame, while the frame itself stays the draw target.
    const ImagePtr result = context.filterVideoAfter(frame->createResourceBuffer(true), nullptr);
    if (!result || !result->hasTexture()) {
        return;
    }
    const OutputView& view = context.view;
    // Centres the result, which the filters may have grown, on the frame. For example, a 1940-wide
    // result over a 1920-wide frame with cx and x at 0 gives an offset of 10.
    const int offset[2] = {
        FilterPasses::nearest((static_cast<double>(result->width) - width) * 0.5 + view.cx - view.x),
        FilterPasses::nearest((static_cast<double>(result->height) - height) * 0.5 + view.cy - view.y)};
    const bool inverted = invert.value;
    const double angle = rotation.getValue(context) * std::numbers::pi / 180;
    const int maskSize = FilterPasses::nearest(size.getValue(context));
    const double ratio = aspect.getValue(context) * 0.01;
    // With no mask, the plain case replaces the whole frame, and the inverted case keeps the frame
    // as it is.
    if (source.figure == noMask) {
        if (!inverted) {
            replaceWhole(*frame, *result, offset);
        }
        return;
    }
    // A size of 0 or an aspect of ±100 % collapses the mask to nothing; only the inverted case
    // then changes the frame, and it replaces all of it.
    if (maskSize <= 0 || ratio <= -1 || ratio >= 1) {
        if (inverted) {
            replaceWhole(*frame, *result, offset);
        }
        return;
    }
    std::shared_ptr<::Media::ResourceBuffer> mask =
        source.getMaskImage(context, static_cast<uint32_t>(maskSize), static_cast<uint32_t>(maskSize));
    if (!mask || !mask->hasTexture() || mask->width == 0 || mask->height == 0) {
        return;
    }
    // Taken before the blur: the blur grows the drawn mask as well.
    const double k = static_cast<double>(maskSize) / std::max(mask->width, mask->height);
    if (const int b = FilterPasses::nearest(blur.getValue(context)); b > 0) {
        // The blur works on a clone, so the buffer returned by getMaskImage is not passed on.
        ImagePtr blurred = FilterPasses::sharedBoxBlur().blur(mask->clone(), b, 0, BlurMode::Expand);
        if (!blurred) {
            return;
        }
        mask = std::move(blurred);
    }
    double maskWidth = mask->width * k;
    double maskHeight = mask->height * k;
    // A positive ratio narrows the mask and a negative one shortens it. For example, aspect 25
    // turns a 100-wide mask into 75, and −25 turns a 100-high mask into 75.
    if (ratio > 0) {
        maskWidth *= 1 - ratio;
    } else if (ratio < 0) {
        maskHeight *= 1 + ratio;
    }
    PartConstants constants{};
    constants.offset[0] = offset[0];
    constants.offset[1] = offset[1];
    // Moves frame pixels so that the mask centre sits at the frame centre plus X/Y.
    constants.offsetMask[0] = static_cast<float>(-width * 0.5 - x.getValue(context));
    constants.offsetMask[1] = static_cast<float>(-height * 0.5 - y.getValue(context));
    constants.inverseMaskSize[0] = static_cast<float>(1 / maskWidth);
    constants.inverseMaskSize[1] = static_cast<float>(1 / maskHeight);
    constants.angleS = static_cast<float>(std::sin(angle));
    constants.angleC = static_cast<float>(std::cos(angle));
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // Samples outside the mask texture read as transparent, so the mask does not repeat or smear
    // past its edges.
    service.bindSampler0(resources.samplerStates.get(borderSampler));
    ::Media::GpuPass(resource->mask)
        .constants(*resource->constants, constants)
        .input(*result)
        .input(*mask)
        .target(*frame)
        .blend(resources.blendStates.get(inverted ? outside : inside))
        .draw();
}

void PartEffect::createAnchor(Render::RenderContext& context, AnchorPass& pass, const EffectPtr& entry, float width,
                              float height)
{
    // With no mask, the anchor is skipped.
    if (source.figure == noMask) {
        return;
    }
    MoveXYAnchorEffect::createAnchor(context, pass, entry, width, height);
}

} // namespace Effect
