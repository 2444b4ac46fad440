// The render operations of a filter plug-in effect: the object's GPU picture or sound block goes
// through the plug-in's callbacks and comes back as the effect's result.
#include "plugin/filter/FilterPluginEffect.h"

#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/AudioRenderContext.h"

#include <algorithm>

namespace Plugin {

namespace {

// Keeps at most the first two channels, copying buffer.sampleCount samples from each.
FilterSampleBlock toBlock(const Media::AudioBuffer& buffer)
{
    FilterSampleBlock block;
    for (int k = 0; k < std::min(buffer.channelCount, 2); ++k) {
        const float* samples = buffer.channel(k);
        block.channels.emplace_back(samples, samples + buffer.sampleCount);
    }
    return block;
}

Effect::EffectBase::AudioPtr toAudioBuffer(const std::optional<FilterSampleBlock>& block)
{
    // No block, or a block without channels, gives null.
    if (!block || block->channels.empty()) {
        return nullptr;
    }
    const auto channels = static_cast<int32_t>(std::min<size_t>(block->channels.size(), 2));
    // The buffer's length is the first channel's; a shorter second channel fills only as far as it
    // reaches.
    const auto samples = static_cast<uint32_t>(block->channels.front().size());
    auto buffer = std::make_unique<Media::AudioBlockBuffer>();
    buffer->allocate(samples, channels);
    for (int k = 0; k < channels; ++k) {
        const std::vector<float>& source = block->channels[static_cast<size_t>(k)];
        std::copy_n(source.begin(), std::min<size_t>(source.size(), samples), buffer->channel(k));
    }
    return buffer;
}

FilterAudioPosition positionOf(const Render::AudioRenderContext& context)
{
    // A negative sample count becomes 0.
    return {context.sampleOffset, std::max(context.sampleCount, 0)};
}

} // namespace

FilterPluginEffect::ImagePtr FilterPluginEffect::inputVideo(Render::RenderContext& context)
{
    // With no image, the plug-in makes the object's picture itself through set_image.
    return callVideoImage(context, nullptr, "Plugin::FilterPluginEffect::inputVideo");
}

FilterPluginEffect::ImagePtr FilterPluginEffect::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    return callVideoImage(context, std::move(image), "Plugin::FilterPluginEffect::filterVideo");
}

FilterPluginEffect::AudioPtr FilterPluginEffect::inputAudio(Render::AudioRenderContext& context)
{
    return toAudioBuffer(callAudio(context, positionOf(context), std::nullopt));
}

FilterPluginEffect::AudioPtr FilterPluginEffect::filterAudio(Render::AudioRenderContext& context, AudioPtr buffer)
{
    std::optional<FilterSampleBlock> input;
    // Without a buffer the plug-in gets no input, as in inputAudio, and reads two silent channels.
    if (buffer) {
        input = toBlock(*buffer);
    }
    return toAudioBuffer(callAudio(context, positionOf(context), std::move(input)));
}

} // namespace Plugin
