/*
 * Implements the two audio outputs. Each folds its volume, and for 音声再生 also its pan, into the
 * context's gains, then passes the block to outputAudioBlock to mix into the target. A null block
 * returns before any gain is changed.
 */
#include "effect/builtin/AudioOutputs.h"

#include "media/AudioBuffer.h"
#include "render/context/AudioRenderContext.h"

namespace Effect {

AudioOutput::AudioOutput() : EffectBase(effectName, KindOutput, MediaAudio)
{
    target = TargetAudio;
}

std::shared_ptr<EffectBase> AudioOutput::createInstance() const
{
    return std::make_shared<AudioOutput>();
}

void AudioOutput::outputAudio(Render::AudioRenderContext& context, ::Media::AudioBuffer* mix, AudioPtr buffer)
{
    if (!buffer) {
        return;
    }
    const auto level = static_cast<float>(volume.getValue(context) * 0.01);
    context.volumeLeft *= level;
    context.volumeRight *= level;
    // Same pan rule as the 音量調整 filter: +100 silences the left channel and -100 the right.
    const auto balance = static_cast<float>(pan.getValue(context) * 0.01);
    if (balance > 0.0f) {
        context.volumeLeft *= 1.0f - balance;
    } else if (balance < 0.0f) {
        context.volumeRight *= 1.0f + balance;
    }
    outputAudioBlock(context, mix, *buffer);
}

std::shared_ptr<EffectBase> MovieOutput::createInstance() const
{
    return std::make_shared<MovieOutput>();
}

void MovieOutput::outputAudio(Render::AudioRenderContext& context, ::Media::AudioBuffer* mix, AudioPtr buffer)
{
    if (!buffer) {
        return;
    }
    // Only volume applies here, since 映像再生 has no pan item.
    const auto level = static_cast<float>(volume.getValue(context) * 0.01);
    context.volumeLeft *= level;
    context.volumeRight *= level;
    outputAudioBlock(context, mix, *buffer);
}

} // namespace Effect
