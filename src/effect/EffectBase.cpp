/*
 * Default behaviour shared by every effect: render operations that produce output throw "not
 * implement.", query and event hooks answer 0, false or nothing, and the shared GPU resources
 * listed in gpuResources are built or taken over one by one in list order. fitsTarget decides
 * filter compatibility from the media and target codes alone.
 */
#include "effect/EffectBase.h"

#include "effect/SharedGpuResource.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "system/Exception.h"

#include <typeinfo>

namespace Effect {

std::wstring EffectBase::getDisplayName() const
{
    // Without an active language file the name is shown as it is.
    return name;
}

EffectBase::ImagePtr EffectBase::inputVideo(Render::RenderContext&)
{
    throw System::Exception::fromMessage("Effect::EffectBase::inputVideo", "not implement.");
}

void EffectBase::outputVideo(Render::RenderContext&, ::Media::RenderBuffer*, ImagePtr)
{
    throw System::Exception::fromMessage("Effect::EffectBase::outputVideo", "not implement.");
}

EffectBase::ImagePtr EffectBase::filterVideo(Render::RenderContext&, ImagePtr)
{
    throw System::Exception::fromMessage("Effect::EffectBase::filterVideo", "not implement.");
}

EffectBase::AudioPtr EffectBase::inputAudio(Render::AudioRenderContext&)
{
    throw System::Exception::fromMessage("Effect::EffectBase::inputAudio", "not implement.");
}

void EffectBase::outputAudio(Render::AudioRenderContext&, ::Media::AudioBuffer*, AudioPtr)
{
    throw System::Exception::fromMessage("Effect::EffectBase::outputAudio", "not implement.");
}

EffectBase::AudioPtr EffectBase::filterAudio(Render::AudioRenderContext&, AudioPtr)
{
    throw System::Exception::fromMessage("Effect::EffectBase::filterAudio", "not implement.");
}

OutputView EffectBase::getOutputView(const Render::RenderContext&) const
{
    throw System::Exception::fromMessage("Effect::EffectBase::getOutputView", "not implement.");
}

float EffectBase::getWaveformPosition(const Render::RenderContext&) const
{
    throw System::Exception::fromMessage("Effect::EffectBase::getWaveformPosition", "not implement.");
}

int EffectBase::getTrackNum(int) const
{
    return 0;
}

bool EffectBase::procItemEvent(const ItemEvent&)
{
    return false;
}

bool EffectBase::anchorEvent(Anchor::AnchorEvent&)
{
    return false;
}

bool EffectBase::isDropFileSupported(const std::wstring&) const
{
    return false;
}

void EffectBase::createCommonResource()
{
    // In declaration order; a throw stops the loop and leaves later resources uncreated.
    for (SharedGpuResourceBase* resource : gpuResources) {
        resource->create();
    }
}

void EffectBase::shareResource(const EffectBase& prototype)
{
    // Sizes are compared before any share call, so a mismatch leaves every resource untouched;
    // resources are paired by position.
    if (prototype.gpuResources.size() != gpuResources.size()) {
        throw std::bad_cast();
    }
    for (size_t i = 0; i < gpuResources.size(); ++i) {
        gpuResources[i]->share(*prototype.gpuResources[i]);
    }
}

bool EffectBase::fitsTarget(uint8_t filterMedia, uint8_t target)
{
    // Media 0 fits any target. Example: an audio filter (2) on a TargetVideoAudio object fits
    // through the last line, a camera filter (4) there fails, and a video-and-audio filter (3)
    // fits targets 1 and 2 as well as 3.
    if (filterMedia == target || filterMedia == 0) {
        return true;
    }
    if ((target == TargetVideo || target == TargetAudio) && filterMedia == MediaVideoAudio) {
        return true;
    }
    // Target 5 equals none of the named media 1 to 4 and is named in neither rule, so among the
    // named codes only media 0 passes it.
    return target == TargetVideoAudio && filterMedia != MediaCamera;
}

void EffectBase::setItemData(const EffectBase& source)
{
    if (items.size() != source.items.size()) {
        throw System::Exception::fromMessage("Effect::EffectBase::setItemData", "different number of items.");
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Items are paired by index, and copyFrom does the per-item work.
        items[i]->copyFrom(*source.items[i]);
    }
}

} // namespace Effect
