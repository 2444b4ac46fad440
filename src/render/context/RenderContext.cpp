/*
 * Carries an object's video through its effect chain. createObjectChain and addGroupControls build
 * the chain from the current object, the filter objects on the layers after it and the enclosing
 * group controls. The chain operations visit each member's effects in chain order through
 * forEachChainEffect, switching that member in around every call, and hand the final image,
 * anchors or view query to the base object's second effect as its output. outputFilteredVideo
 * links filterVideoAfter and shownPart through partFilter and imagePart, so the last filter may
 * render only the part the output shows. getAudioSampleRange computes the same sample window as
 * the audio context.
 */
#include "render/context/RenderContext.h"
#include "render/context/ObjectSwitch.h"

#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/ViewControl.h"
#include "media/ResourceBuffer.h"

#include <cmath>
#include <utility>

namespace Render {

using Effect::EffectBase;

namespace {

bool isVideo(const EffectBase& effect)
{
    return effect.media == EffectBase::MediaVideo || effect.media == EffectBase::MediaVideoAudio;
}

bool isControl(const Edit::Object& object)
{
    // An object without effects does not count as a control; video output and anchors skip
    // controls.
    return !object.effects.empty() && object.effects.front()->kind == EffectBase::KindControl;
}

// Calls `call` for every effect of every chain member that `wanted` accepts, with the
// member switched in. `call` returns false to stop.
template <typename Wanted, typename Call> void forEachChainEffect(RenderContext& context, Wanted wanted, Call call)
{
    if (!context.chain) {
        return;
    }
    // A copy of the list: effects may rebuild the context's chain meanwhile.
    const std::shared_ptr<RenderContext::ObjectChain> chain = context.chain;
    for (const RenderContext::ObjectPtr& member : *chain) {
        // Null members are skipped rather than ending the walk.
        if (!member) {
            continue;
        }
        // A copy, so an effect changing its member's list cannot disturb the loop.
        const std::vector<std::shared_ptr<EffectBase>> effects = member->effects;
        for (const std::shared_ptr<EffectBase>& effect : effects) {
            if (!effect || !wanted(*effect)) {
                continue;
            }
            // Switched per effect and restored before the next one, even if the call throws.
            ObjectSwitch switched(context, member);
            // False stops the whole walk, not just the current member.
            if (!call(*effect)) {
                return;
            }
        }
    }
}

} // namespace

void RenderContext::copyObjectPart(RenderContext& destination, const RenderContext& source)
{
    destination.scene = source.scene;
    destination.layer = source.layer;
    destination.frame = source.frame;
    destination.time = source.time;
    destination.frameExtension = source.frameExtension;
    destination.index = source.index;
    destination.num = source.num;
    destination.frameOffset = source.frameOffset;
    destination.section = source.section;
    // Object and chain are shared pointers, so both contexts then point at the same chain list;
    // view, geometry, anchors and flags are not copied.
    destination.object = source.object;
    destination.chain = source.chain;
}

void RenderContext::destroyObjectPart()
{
    object.reset();
    chain.reset();
}

const RenderContext::ObjectPtr& RenderContext::baseObject() const
{
    // Falls back to the current object when the chain is missing, empty or headed by null. Callers
    // copy the result, because a reference to object would follow a later switch.
    return chain && !chain->empty() && chain->front() ? chain->front() : object;
}

void RenderContext::createObjectChain(int media)
{
    // Replaces the list pointer, so copies still holding the old list keep it unchanged.
    chain = std::make_shared<ObjectChain>(ObjectChain{object});
    if (!scene) {
        return;
    }
    for (int next = layer + 1; next <= scene->getLastLayer(); ++next) {
        const ObjectPtr& found = scene->findObjectAtFrame(next, frame, media);
        // An empty layer is skipped and does not end the chain.
        if (!found) {
            continue;
        }
        // Example: object on layer 2, layer 3 empty, a filter object on 4 and an image on 5 gives
        // the chain {object, layer 4}.
        if (found->effects.empty() || found->effects.front()->kind != EffectBase::KindFilter) {
            break;
        }
        chain->push_back(found);
    }
}

void RenderContext::addGroupControls()
{
    const ObjectPtr group = view.groupControl;
    if (!group || !scene) {
        return;
    }
    if (!chain) {
        chain = std::make_shared<ObjectChain>(ObjectChain{object});
    }
    if (group->effects.size() > 1) {
        chain->push_back(group);
    }
    const auto* control = view.getGroupView();
    // -1 means no enclosing group.
    int next = control ? control->getParentGroupLayer() : -1;
    while (next != -1) {
        const ObjectPtr& found = scene->findObjectAtFrame(next, frame, Edit::LayerObjectManager::anyMedia);
        // The walk ends at a layer with no object, or whose first effect is not a video effect
        // with the group-control name.
        if (!found || !isVideo(*found->effects.front()) ||
            std::wstring_view(found->effects.front()->name) != L"グループ制御") {
            return;
        }
        if (found->effects.size() > 1) {
            chain->push_back(found);
        }
        const Effect::ViewControl* enclosing = view.findView(found);
        const int parent = enclosing ? enclosing->getParentGroupLayer() : -1;
        // Each step must go to a strictly lower layer, so the loop ends; a parent of -1 also ends
        // it.
        if (parent >= found->layer) {
            return;
        }
        next = parent;
    }
}

void RenderContext::preInputVideoChain()
{
    forEachChainEffect(
        *this,
        [](const EffectBase& effect) {
            // Input and filter effects of any media get the call.
            return !effect.disabled && (effect.kind == EffectBase::KindInput || effect.kind == EffectBase::KindFilter);
        },
        [this](EffectBase& effect) {
            effect.preInputVideo(*this);
            return true;
        });
}

RenderContext::ImagePtr RenderContext::filterVideoAfter(ImagePtr image, const EffectBase* after)
{
    // Only the outermost run's last filter may make a part; runs that filters start themselves
    // (a script's) hand their image back to them.
    struct PartFilterRun {
        const EffectBase*& current;
        const EffectBase* const allowed;
        ~PartFilterRun() { current = nullptr; }
    } partRun{partFilter, std::exchange(partFilter, nullptr)};
    bool skipping = after != nullptr;
    forEachChainEffect(
        *this, [](const EffectBase&) { return true; },
        [&](EffectBase& effect) {
            if (skipping) {
                // Every effect up to and including after is skipped regardless of kind; if after
                // is not in the chain, nothing runs.
                skipping = &effect != after;
                return true;
            }
            if (effect.disabled || effect.kind != EffectBase::KindFilter || !isVideo(effect)) {
                return true;
            }
            // Set only around the allowed filter's own call, so shownPart answers it and no other.
            partFilter = &effect == partRun.allowed ? partRun.allowed : nullptr;
            image = effect.filterVideo(*this, std::move(image));
            partFilter = nullptr;
            // A null image stops the walk and is returned as it is.
            return image != nullptr;
        });
    return image;
}

RenderContext::ImagePtr RenderContext::applyFilterVideo(ImagePtr image, const EffectBase* after, RenderContext* caller)
{
    struct AnchorsOff {
        RenderContext& context;
        Effect::AnchorPass* saved;
        ~AnchorsOff() { context.anchors = saved; }
    } anchorsOff{*this, anchors};
    // Anchors are off for the nested run and restored on every exit path.
    anchors = nullptr;
    image = filterVideoAfter(std::move(image), after);
    // Only ever sets the caller's flag, never clears it.
    if (caller && fixedFocus) {
        caller->fixedFocus = true;
    }
    return image;
}

const EffectBase* RenderContext::lastVideoFilter()
{
    // No part is allowed for flat or geometry drawing, without a target, for a control object or
    // without a chain.
    if (flatDraw || geometry || !view.target || !object || isControl(*object) || !chain) {
        return nullptr;
    }
    // Only which effect it is: no member is switched in, as running its effects would need.
    const EffectBase* last = nullptr;
    // The last match over the whole chain in order is the final video filter that filterVideoAfter
    // would run.
    for (const ObjectPtr& member : *chain) {
        if (!member) {
            continue;
        }
        for (const std::shared_ptr<EffectBase>& effect : member->effects) {
            if (effect && !effect->disabled && effect->kind == EffectBase::KindFilter && isVideo(*effect)) {
                last = effect.get();
            }
        }
    }
    return last;
}

std::optional<RenderContext::ImageSize> RenderContext::outputFilteredVideo(ImagePtr image)
{
    // Clears the previous frame's part; shownPart fills it again during the run.
    imagePart.reset();
    partFilter = lastVideoFilter();
    image = filterVideoAfter(std::move(image), nullptr);
    if (!image) {
        imagePart.reset();
        return std::nullopt;
    }
    // An image that does not match the announced part is drawn as a whole image.
    if (imagePart && (imagePart->width != image->width || imagePart->height != image->height)) {
        imagePart.reset();
    }
    if (!imagePart) {
        const ImageSize size{static_cast<float>(image->width), static_cast<float>(image->height)};
        outputVideo(std::move(image));
        return size;
    }
    const Effect::ImagePart part = *imagePart;
    // The part's centre is this far from the whole image's (whole pixels: the sizes share their
    // parity); the output turns and zooms the part about the same point as the whole.
    const float shiftX =
        (2.0f * static_cast<float>(part.left) + static_cast<float>(part.width) - static_cast<float>(part.fullWidth)) *
        0.5f;
    const float shiftY =
        (2.0f * static_cast<float>(part.top) + static_cast<float>(part.height) - static_cast<float>(part.fullHeight)) *
        0.5f;
    struct CentreShift {
        Effect::OutputView& view;
        const float x;
        const float y;
        ~CentreShift()
        {
            view.cx = x;
            view.cy = y;
        }
    } restore{view, view.cx, view.cy};
    view.cx -= shiftX;
    view.cy -= shiftY;
    outputVideo(std::move(image));
    // The whole image's size, so anchors match what an unparted image would give.
    return ImageSize{static_cast<float>(part.fullWidth), static_cast<float>(part.fullHeight)};
}

std::optional<Effect::ImagePart> RenderContext::shownPart(const EffectBase& filter, uint32_t width, uint32_t height)
{
    // Only the filter allowed for the current run gets an answer.
    if (&filter != partFilter || !chain || chain->empty()) {
        return std::nullopt;
    }
    const ObjectPtr base = baseObject();
    if (!base || base->effects.size() < 2) {
        return std::nullopt;
    }
    const std::shared_ptr<EffectBase> output = base->effects[1];
    ObjectSwitch switched(*this, base);
    // Stored so outputFilteredVideo can compare it with the filter's result afterwards.
    imagePart = output->shownPart(*this, width, height);
    return imagePart;
}

void RenderContext::procAnchorFilters(float width, float height)
{
    // Without an anchor collector the pass does nothing.
    if (!anchors) {
        return;
    }
    forEachChainEffect(
        *this,
        [](const EffectBase& effect) {
            return !effect.disabled && effect.kind == EffectBase::KindFilter && isVideo(effect);
        },
        [&](EffectBase& effect) {
            effect.procAnchor(*this, width, height);
            return true;
        });
}

void RenderContext::controlVideoChain()
{
    forEachChainEffect(
        *this, [](const EffectBase& effect) { return !effect.disabled && effect.kind == EffectBase::KindFilter; },
        [this](EffectBase& effect) {
            effect.controlVideo(*this);
            return true;
        });
}

void RenderContext::procAnchorChain(float width, float height)
{
    if (!anchors) {
        return;
    }
    forEachChainEffect(
        *this,
        [](const EffectBase& effect) {
            // Only camera filters take part in this anchor pass.
            return !effect.disabled && effect.kind == EffectBase::KindFilter && effect.media == EffectBase::MediaCamera;
        },
        [&](EffectBase& effect) {
            effect.procAnchor(*this, width, height);
            return true;
        });
}

void RenderContext::outputVideo(ImagePtr image)
{
    // Geometry alone may be drawn without an image; controls are never output.
    if ((!image && !geometry) || !object || isControl(*object) || !chain || chain->empty()) {
        return;
    }
    const ObjectPtr base = baseObject();
    if (!base || base->effects.size() < 2) {
        return;
    }
    const std::shared_ptr<EffectBase> output = base->effects[1];
    ObjectSwitch switched(*this, base);
    output->outputVideo(*this, view.target, std::move(image));
}

void RenderContext::procAnchor(float width, float height)
{
    // Like outputVideo: no anchors for controls or for objects without an output effect.
    if (!anchors || !object || isControl(*object) || !chain || chain->empty()) {
        return;
    }
    const ObjectPtr base = baseObject();
    if (!base || base->effects.size() < 2) {
        return;
    }
    const std::shared_ptr<EffectBase> output = base->effects[1];
    ObjectSwitch switched(*this, base);
    output->procAnchor(*this, width, height);
}

Effect::OutputView RenderContext::getOutputView()
{
    // Without an object the view stands as it is.
    if (!object) {
        return view;
    }
    if (isControl(*object)) {
        const std::shared_ptr<EffectBase> control = object->effects.front();
        // A control answers its own placement, with no member switched in.
        return control->getOutputView(*this);
    }
    const ObjectPtr base = baseObject();
    // An object without an output effect stands where the view puts it.
    if (base->effects.size() < 2) {
        return view;
    }
    const std::shared_ptr<EffectBase> output = base->effects[1];
    ObjectSwitch switched(*this, base);
    return output->getOutputView(*this);
}

AudioSampleRange RenderContext::getAudioSampleRange() const
{
    if (!scene || scene->videoRate == 0) {
        return {};
    }
    const double rate = scene->audioRate;
    // The same rounding as the audio context's frameSample, so both give the same boundaries.
    const auto sample = [&](double n) { return std::llround(rate * n * scene->videoScale / scene->videoRate); };
    const int64_t first = sample(frame);
    const int64_t next = sample(static_cast<double>(frame) + 1.0);
    // Without an object the offset equals the frame's first sample in the scene.
    const int64_t start = object ? sample(object->start) : 0;
    // Fields in order: offset, rate, first, count; the count is the difference of the rounded
    // boundaries.
    return {first - start, scene->audioRate, first, static_cast<int>(next - first)};
}

} // namespace Render
