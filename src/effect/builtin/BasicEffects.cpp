/*
 * Implements the placement filters of 基本効果 and the passes of 反転. 座標, 拡大率, 透明度 and 回転 only adjust
 * the context's view and return the image untouched. 領域拡張 and 反転 draw new pictures through the
 * shader list's shared constants, and the caller must already hold the GPU lock. 反転's three
 * shaders come from a SharedGpuResource built on the prototype, so a run without Direct3D leaves
 * the picture as it is.
 */
#include "effect/builtin/BasicEffects.h"

#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include "shaders/BasicInvert_flip_ps.h"
#include "shaders/BasicInvert_invertAlpha_ps.h"
#include "shaders/BasicInvert_invertColor_ps.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

namespace Effect {

namespace {

float valueOf(const EffectItemNumber& item, const Render::RenderContext& context)
{
    return static_cast<float>(item.getValue(context));
}

// Adds the values of three items to three fields of the view.
void addAxes(const Render::RenderContext& context, const std::array<const EffectItemNumber*, 3>& items,
             const std::array<float*, 3>& fields)
{
    for (size_t axis = 0; axis < 3; ++axis) {
        *fields[axis] += valueOf(*items[axis], context);
    }
}

// One pass of 反転: a new picture of the same size drawn from the current one, without blending.
EffectBase::ImagePtr runPass(::Media::PixelShader& shader, ::Media::ResourceBuffer& current, const void* constants)
{
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    assert(System::Singleton<Media::Direct3DService>::get().lockedByThisThread() && "filters draw under the GPU lock");
    // The shared constant block is 16 bytes and starts zeroed, so a null constants pointer draws
    // with zeros. Any data passed must be at least 16 bytes, because exactly that many are copied.
    uint8_t bytes[16] = {};
    if (constants) {
        std::memcpy(bytes, constants, sizeof(bytes));
    }
    shaders.setSharedConstants(bytes);
    // The result keeps the input's size and format, and the caller swaps its image pointer for it.
    auto result = Media::ResourceBuffer::create(current.width, current.height, current.getFormat());
    shader.draw(*result, current, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

} // namespace

BasicMove::BasicMove() : MoveXYZAnchorEffect(effectName, KindFilter, MediaVideo)
{
    positionGroup = &position;
    category = basicCategory;
}

EffectBase::ImagePtr BasicMove::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    OutputView& view = context.view;
    // Offsets add to what earlier filters left in the view, so two 座標 filters sum their moves.
    addAxes(context, {&x, &y, &z}, {&view.x, &view.y, &view.z});
    return image;
}

EffectBase::ImagePtr BasicScale::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // The overall zoom multiplies each axis: 200 overall with X at 50 gives a factor of 1.0 on X,
    // multiplied into the view's zoomX.
    const float all = valueOf(zoom, context) * 0.01f;
    OutputView& view = context.view;
    view.zoomX *= all * valueOf(x, context) * 0.01f;
    view.zoomY *= all * valueOf(y, context) * 0.01f;
    view.zoomZ *= all * valueOf(z, context) * 0.01f;
    return image;
}

EffectBase::ImagePtr BasicAlpha::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // Transparency scales the view's alpha: 25 keeps 75 percent of it, and a second 透明度 at 25
    // leaves 56.25 percent.
    context.view.alpha *= 1.0f - valueOf(transparency, context) * 0.01f;
    return image;
}

EffectBase::ImagePtr BasicAngle::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    OutputView& view = context.view;
    addAxes(context, {&x, &y, &z}, {&view.rx, &view.ry, &view.rz});
    return image;
}

EffectBase::ImagePtr BasicExpand::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    const auto margin = [&](const EffectItemNumber& item) {
        // Each margin rounds to whole pixels and never drops below zero.
        return std::max(0, static_cast<int>(std::round(item.getValue(context))));
    };
    const int marginTop = margin(top), marginBottom = margin(bottom);
    const int marginLeft = margin(left), marginRight = margin(right);
    if (!image || !image->hasTexture() || marginTop + marginBottom + marginLeft + marginRight == 0) {
        return image;
    }
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    ::Media::PixelShader& copy =
        shaders.general(fill.value ? Resource::ShaderList::ClampedOffsetCopy : Resource::ShaderList::OffsetCopy);
    // The offset is the negated left and top margins, which places the source inside the larger
    // canvas. For example, a 100x50 picture with 10 on every side becomes 120x70. With 塗りつぶし on,
    // the clamped copy is used.
    const int32_t offset[4] = {-marginLeft, -marginTop, 0, 0};
    auto result = ::Media::ResourceBuffer::create(image->width + marginLeft + marginRight,
                                                  image->height + marginTop + marginBottom, image->getFormat());
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    shaders.setSharedConstants(offset);
    copy.draw(*result, *image, &shaders.sharedConstantBuffer(), nullptr);
    return result;
}

// Loads the three pass shaders from their compiled bytes. This runs only on the prototype, and
// copies share the result.
BasicInvert::CommonResource::CommonResource()
{
    flip.loadFromMemory(BasicInvert_flip_ps);
    color.loadFromMemory(BasicInvert_invertColor_ps);
    alpha.loadFromMemory(BasicInvert_invertAlpha_ps);
}

EffectBase::ImagePtr BasicInvert::filterVideo(Render::RenderContext&, ImagePtr image)
{
    // Without a GPU resource the picture passes through unchanged.
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    if (horizontal.value || vertical.value) {
        // Each axis gets an origin and a step. Horizontal flipping of a 100-pixel-wide picture
        // sets 99 and -1 for x, and an axis that is off keeps 0 and 1.
        const int32_t flip[4] = {horizontal.value ? width - 1 : 0, vertical.value ? height - 1 : 0,
                                 horizontal.value ? -1 : 1, vertical.value ? -1 : 1};
        image = runPass(resource->flip, *image, flip);
    }
    if (luminance.value || hue.value) {
        // Luminance and hue share one pass. The order flip, colour, alpha matters because each
        // pass reads the picture the previous one produced.
        const float colour[4] = {luminance.value ? 1.0f : 0.0f, luminance.value ? -1.0f : 1.0f,
                                 hue.value ? -1.0f : 1.0f, 0.0f};
        image = runPass(resource->color, *image, colour);
    }
    if (transparency.value) {
        image = runPass(resource->alpha, *image, nullptr);
    }
    return image;
}

} // namespace Effect
