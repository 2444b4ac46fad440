/*
 * Carries one frame's audio through an object's effect chain. setFrame turns a frame number into a
 * window of samples from the scene's rates, and updateSampleOffset measures that window from the
 * current object's start. preInputAudioChain, filterAudioAfter and outputAudio then walk the chain
 * members in order, with each member switched in as the current object through ObjectSwitch for
 * the length of its calls. addAudioGroupControls may extend the chain with the enclosing group's
 * control before the walk.
 */
#include "render/context/AudioRenderContext.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "render/context/ObjectSwitch.h"

#include <cmath>

namespace Render {

using Effect::EffectBase;

namespace {

bool isAudio(const EffectBase& effect)
{
    return effect.media == EffectBase::MediaAudio || effect.media == EffectBase::MediaVideoAudio;
}

} // namespace

int64_t AudioRenderContext::frameSample(const Edit::Scene& scene, int64_t frame)
{
    // A zero or negative video rate would divide by zero, so every frame then starts at sample 0
    // and setFrame yields a count of 0.
    if (scene.videoRate <= 0) {
        return 0;
    }
    // Example: audioRate 48000, videoScale 1001, videoRate 30000 gives frame 1 at round(1601.6) =
    // 1602 and frame 2 at round(3203.2) = 3203.
    return std::llround(double(scene.audioRate) * double(frame) * double(scene.videoScale) / double(scene.videoRate));
}

void AudioRenderContext::setFrame(int requested)
{
    frame = requested;
    // Audio always uses the integer frame here, not a fractional time.
    time = requested;
    sampleRate = scene->audioRate;
    frameStartSample = frameSample(*scene, requested);
    // Taking the count as the difference of two rounded boundaries makes consecutive frames meet
    // with no gap or overlap; in the example above, frame 1 gets 3203 - 1602 = 1601 samples.
    sampleCount = static_cast<int>(frameSample(*scene, int64_t(requested) + 1) - frameStartSample);
}

void AudioRenderContext::updateSampleOffset()
{
    // Example at 48000/30: frame 12 starts at sample 19200, an object starting at frame 10 at
    // 16000, so the offset is 3200; with no object it counts from the scene start.
    sampleOffset = object ? frameStartSample - frameSample(*scene, object->start) : frameStartSample;
}

void AudioRenderContext::preInputAudioChain()
{
    if (!chain) {
        return;
    }
    // Holding the list keeps it alive if an effect replaces the context's chain during the walk.
    const std::shared_ptr<ObjectChain> members = chain;
    for (const ObjectPtr& member : *members) {
        const std::vector<std::shared_ptr<EffectBase>> effects = member->effects;
        for (const std::shared_ptr<EffectBase>& effect : effects) {
            // Input effects also get the call, and no media check is made here.
            if (!effect->disabled &&
                (effect->kind == EffectBase::KindInput || effect->kind == EffectBase::KindFilter)) {
                ObjectSwitch switched(*this, member);
                effect->preInputAudio(*this);
            }
        }
    }
}

AudioRenderContext::AudioPtr AudioRenderContext::filterAudioAfter(AudioPtr buffer)
{
    if (!chain) {
        return buffer;
    }
    const std::shared_ptr<ObjectChain> members = chain;
    for (const ObjectPtr& member : *members) {
        const std::vector<std::shared_ptr<EffectBase>> effects = member->effects;
        for (const std::shared_ptr<EffectBase>& effect : effects) {
            // Checked before every effect, so a null or empty input returns at once and a filter
            // that hands back nothing ends the chain.
            if (!buffer || buffer->sampleCount == 0) {
                return buffer;
            }
            if (!effect->disabled && effect->kind == EffectBase::KindFilter && isAudio(*effect)) {
                ObjectSwitch switched(*this, member);
                buffer = effect->filterAudio(*this, std::move(buffer));
            }
        }
    }
    return buffer;
}

void AudioRenderContext::outputAudio(AudioPtr buffer)
{
    if (!buffer || buffer->sampleCount == 0 || !chain || chain->empty()) {
        return;
    }
    // The base object's second effect is its output; with fewer than two effects there is nothing
    // to mix into.
    const ObjectPtr base = chain->front();
    if (!base || base->effects.size() < 2) {
        return;
    }
    const std::shared_ptr<EffectBase> output = base->effects[1];
    ObjectSwitch switched(*this, base);
    output->outputAudio(*this, target, std::move(buffer));
}

void AudioRenderContext::addAudioGroupControls()
{
    if (!groupAudioControl) {
        return;
    }
    if (!chain) {
        // A missing chain is started with the current object so the group control comes after it.
        chain = std::make_shared<ObjectChain>(ObjectChain{object});
    }
    // A control with only its own effect adds no filtering and stays out of the chain.
    if (groupAudioControl->effects.size() > 1) {
        chain->push_back(groupAudioControl);
    }
}

} // namespace Render
