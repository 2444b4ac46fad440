/*
 * Computes an object's transition progress from the context time and applies it in two ways: the
 * fade scales the view's alpha, and the wipe multiplies the picture by a mask from the transition
 * list. Both read their in and out durations at the current frame, and TransitionProgress::at is
 * the step they share.
 */
#include "effect/builtin/TransitionFilters.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/FigureNameList.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "resource/TransitionMask.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Blend states of the shared list: target x mask alpha, and target x (1 - mask alpha).
constexpr size_t multiplyBlend = 8;
// Indices into ResourceService::blendStates; they must match the order in which that list is
// built.
constexpr size_t inverseMultiplyBlend = 9;

} // namespace

TransitionProgress TransitionProgress::at(const Render::RenderContext& context, double in, double out)
{
    TransitionProgress progress;
    // Without a scene, an object or a positive rate, the progress stays at its default of 1, fully
    // shown.
    if (!context.scene || !context.object || context.scene->videoRate <= 0) {
        return progress;
    }
    const double seconds = static_cast<double>(context.scene->videoScale) / context.scene->videoRate;
    const double start = context.object->start;
    // Example: videoScale 1, videoRate 30, start 0, time 6, frameOffset 0 give elapsed 0.2 s; with
    // in = 0.5 the value is 0.4.
    const double elapsed = (context.time - start - context.frameOffset) * seconds;
    // The remaining time counts from the current time to the end and ignores frameOffset.
    const double remaining = (context.object->end - start) * seconds - (context.time - start) * seconds;
    double p = 1;
    if (in > 0 && elapsed < in) {
        p = std::clamp(elapsed / in, 0.0, 1.0);
        progress.opening = true;
    }
    if (out > 0 && remaining < out) {
        // When both ramps apply, as on a short object, the smaller value wins.
        p = std::min(p, std::clamp(remaining / out, 0.0, 1.0));
        progress.closing = true;
    }
    progress.value = static_cast<float>(p);
    return progress;
}

EffectBase::ImagePtr FadeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    context.view.alpha *= TransitionProgress::at(context, fadeIn.getValue(context), fadeOut.getValue(context)).value;
    return image;
}

WipeFilter::WipeFilter()
    : EffectBase(effectName, KindFilter, MediaVideo),
      kind(items, L"ワイプの種類", &getTransitionNameList(), 0) // "ワイプ(円)"
{
    category = transitionCategory;
}

EffectBase::ImagePtr WipeFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || image->width == 0 || image->height == 0) {
        return image;
    }
    const TransitionProgress progress =
        TransitionProgress::at(context, wipeIn.getValue(context), wipeOut.getValue(context));
    // At full progress no mask is built or drawn.
    if (progress.value == 1) {
        return image;
    }
    // During the closing ramp reverseOut decides, and during the opening ramp reverseIn decides;
    // closing wins when both ramps apply.
    const bool reverse = progress.closing ? reverseOut.value : progress.opening && reverseIn.value;
    const float p = reverse ? 1 - progress.value : progress.value;
    Resource::ResourceService* resources = System::Singleton<Resource::ResourceService>::find();
    const Resource::Transition* entry = resources ? resources->transitions.find(kind.value) : nullptr;
    if (!entry) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const double blurValue = blur.getValue(context);
    // The blur is capped at 10000 and rounded, and non-positive values give no blur.
    const int blurPixels = blurValue > 0 ? static_cast<int>(std::lround(std::min(blurValue, 10000.0))) : 0;
    const auto mask = Resource::createWipeMask(*entry, image->width, image->height, p, blurPixels, keepAspect.value);
    if (!mask) {
        return image;
    }
    // The mask is drawn onto the picture in place. The reversed wipe uses the inverse blend, so
    // the mask's complement is kept.
    resources->shaders.general(Resource::ShaderList::PlainCopy)
        .draw(*image, *mask, resources->blendStates.get(reverse ? inverseMultiplyBlend : multiplyBlend));
    return image;
}

} // namespace Effect
