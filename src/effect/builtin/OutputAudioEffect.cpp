/*
 * Mixes an object's audio block into the frame's target buffer. The context's left and right
 * volumes, times the gains of the enclosing group control when the control states know it, scale
 * the two channels. Those scaled channels are added over the shorter of the two buffers' sample
 * counts.
 */
#include "effect/builtin/OutputAudioEffect.h"

#include "effect/ControlStates.h"
#include "media/AudioBuffer.h"
#include "render/context/AudioRenderContext.h"

#include <algorithm>

namespace Effect {

namespace {

void addScaled(float* target, const float* source, float gain, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        target[i] += gain * source[i];
    }
}

} // namespace

void OutputAudioEffect::outputAudioBlock(const Render::AudioRenderContext& context, Media::AudioBuffer* target,
                                         const Media::AudioBuffer& source)
{
    // No target, or a buffer without channels, adds nothing.
    if (!target || target->channelCount <= 0 || source.channelCount <= 0) {
        return;
    }
    float left = context.volumeLeft;
    float right = context.volumeRight;
    // A group control unknown to the control states leaves the context's volumes as they are.
    if (context.groupAudioControl && context.view.controlStates) {
        if (const std::optional<AudioGains> group =
                context.view.controlStates->findGains(context.groupAudioControl.get())) {
            left *= group->left;
            right *= group->right;
        }
    }
    const uint32_t count = std::min(source.sampleCount, target->sampleCount);
    if (count == 0) {
        return;
    }
    // Channel 0 takes the left gain and channel 1 the right; with left 0.5 and group 0.5, each
    // sample adds 0.25 times the source.
    addScaled(target->channel(0), source.channel(0), left, count);
    addScaled(target->channel(1), source.channel(1), right, count);
}

} // namespace Effect
