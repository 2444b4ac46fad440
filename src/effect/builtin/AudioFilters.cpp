/*
 * Implements the three audio filters. The volume filter only scales the gains the context carries
 * to the output. Fade and mono rewrite the block's samples in place and hand back the same buffer.
 */
#include "effect/builtin/AudioFilters.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "render/context/AudioRenderContext.h"

#include <algorithm>

namespace Effect {

namespace {

// A one-channel block answers both channels with its only plane.
bool hasSecondPlane(const ::Media::AudioBuffer& buffer)
{
    return buffer.channelCount > 1;
}

} // namespace

EffectBase::AudioPtr AudioVolume::filterAudio(Render::AudioRenderContext& context, AudioPtr buffer)
{
    const auto factor = static_cast<float>(volume.getValue(context) * 0.01);
    context.volumeLeft *= factor;
    context.volumeRight *= factor;
    // Pan example: at +30 the left gain is multiplied by 0.7 and the right is untouched; at -30
    // the right gain is multiplied by 0.7.
    const auto balance = static_cast<float>(pan.getValue(context) * 0.01);
    if (balance > 0.0f) {
        context.volumeLeft *= 1.0f - balance;
    } else if (balance < 0.0f) {
        context.volumeRight *= 1.0f + balance;
    }
    return buffer;
}

EffectBase::AudioPtr AudioFadeFilter::filterAudio(Render::AudioRenderContext& context, AudioPtr buffer)
{
    // Without the scene, the object or a positive rate there is no time base, so the block passes
    // through unchanged.
    if (!buffer || !context.scene || !context.object || context.scene->videoRate <= 0) {
        return buffer;
    }
    // Seconds per frame are scale over rate, so scale 1 at rate 30 gives 1/30 s. Elapsed and
    // remaining are seconds since the object's start and up to its end.
    const double frame = static_cast<double>(context.scene->videoScale) / context.scene->videoRate;
    const double elapsed = (context.time - context.object->start) * frame;
    const double remaining = (context.object->end - context.object->start) * frame - elapsed;
    const auto in = static_cast<float>(fadeIn.getValue(context));
    const auto out = static_cast<float>(fadeOut.getValue(context));
    double first = 1.0;
    double last = 1.0;
    // first and last are the gains at this block's start and one frame later. Example: a 0.5 s
    // fade-in at 0.2 s elapsed and 30 fps gives 0.4 and about 0.467.
    if (in > 0.0f && in > elapsed) {
        first = std::clamp(elapsed / in, 0.0, 1.0);
        last = std::clamp((elapsed + frame) / in, 0.0, 1.0);
    }
    // Where the fade-in and fade-out overlap, the smaller gain wins at each end.
    if (out > 0.0f && out > remaining) {
        first = std::min(first, std::clamp(remaining / out, 0.0, 1.0));
        last = std::min(last, std::clamp((remaining - frame) / out, 0.0, 1.0));
    }
    if (first == 1.0 && last == 1.0) {
        return buffer;
    }
    const uint32_t count = buffer->sampleCount;
    const auto g0 = static_cast<float>(first);
    const auto g1 = static_cast<float>(last);
    for (int plane = 0; plane < (hasSecondPlane(*buffer) ? 2 : 1); ++plane) {
        float* samples = buffer->channel(plane);
        for (uint32_t i = 0; i < count; ++i) {
            // The gain moves linearly from g0 at the first sample toward g1, which it reaches one
            // sample past the end of the block.
            samples[i] *= g0 + (g1 - g0) * static_cast<float>(i) / static_cast<float>(count);
        }
    }
    return buffer;
}

EffectBase::AudioPtr AudioMonoFilter::filterAudio(Render::AudioRenderContext& context, AudioPtr buffer)
{
    if (!buffer) {
        return buffer;
    }
    const auto r = static_cast<float>(ratio.getValue(context) * 0.01);
    // A positive ratio lowers the left weight and a negative one the right. At 0 both weights are
    // 1, so each channel becomes the plain sum of the two.
    const float left = r > 0.0f ? 1.0f - r : 1.0f;
    const float right = r < 0.0f ? 1.0f + r : 1.0f;
    float* a = buffer->channel(0);
    float* b = buffer->channel(1);
    for (uint32_t i = 0; i < buffer->sampleCount; ++i) {
        const float mixed = left * a[i] + right * b[i];
        a[i] = mixed;
        b[i] = mixed;
    }
    return buffer;
}

} // namespace Effect
