// The sound of a time-based source as the audio render workers read it.
#include "effect/input/InputMovieEffect.h"

#include "cache/AudioCache.h"
#include "cache/CacheService.h"
#include "media/AudioBuffer.h"
#include "render/context/AudioRenderContext.h"

#include <algorithm>

namespace Effect {

// Refreshes the media record first, so a source that cannot be read gives silence. The start is
// the source time at the context's frame minus the source time elapsed since the object's start,
// which is where the object's sound begins in the source at this section's speed. Example: play
// time 12 s, speed 200, 3 s of timeline into the object: elapsed is 6 s, so start is 6 s.
bool InputMovieEffect::getAudioRead(const Render::RenderContext& context, double& start, double& rate)
{
    if (!updateMediaInfo()) {
        return false;
    }
    // Outside the play range the time lies past the end: silence.
    const double time = getAudioPlayTime(context);
    // The negated comparison also treats a NaN time as silent. The duration + 1 that
    // getAudioPlayTime returns outside the play range lands here.
    if (!(time < getMediaInfo().duration)) {
        return false;
    }
    start = time - getScaledElapsed(context);
    rate = getPlayRate(context);
    return true;
}

namespace {

Render::AudioSampleRange sampleRangeOf(const Render::AudioRenderContext& context)
{
    // Copies the audio context's sample position into the range form, so both overload pairs share
    // one read path.
    return {context.sampleOffset, context.sampleRate, context.frameStartSample, context.sampleCount};
}

} // namespace

std::unique_ptr<::Media::AudioBuffer>
InputMovieEffect::readSourceAudio(Cache::CacheService* caches, const Render::AudioRenderContext& context, int track)
{
    return readSourceAudio(caches, context, sampleRangeOf(context), track);
}

void InputMovieEffect::requestSourceAudio(Cache::CacheService* caches, const Render::AudioRenderContext& context,
                                          int track)
{
    requestSourceAudio(caches, context, sampleRangeOf(context), track);
}

std::unique_ptr<::Media::AudioBuffer> InputMovieEffect::readSourceAudio(Cache::CacheService* caches,
                                                                        const Render::RenderContext& context,
                                                                        const Render::AudioSampleRange& range,
                                                                        int track)
{
    double start = 0.0;
    double rate = 0.0;
    // A null cache service and a silent context both give nullptr before the cache is touched.
    if (!caches || !getAudioRead(context, start, rate)) {
        return nullptr;
    }
    const Cache::AudioPosition at{range.offset, range.rate};
    const auto block = caches->getAudioCache().readAudioBlock(
        getSourceName(), track, at, static_cast<uint32_t>(std::max(range.count, 0)), start, rate);
    // A missing block gives nullptr; otherwise the caller owns the clone.
    return block ? block->clone() : nullptr;
}

void InputMovieEffect::requestSourceAudio(Cache::CacheService* caches, const Render::RenderContext& context,
                                          const Render::AudioSampleRange& range, int track)
{
    double start = 0.0;
    double rate = 0.0;
    // Checks the same conditions as the read, so it asks only for blocks that a read with the same
    // arguments would use.
    if (caches && getAudioRead(context, start, rate)) {
        const Cache::AudioPosition at{range.offset, range.rate};
        caches->getAudioCache().requestAudioBlocks(getSourceName(), track, at,
                                                   static_cast<uint32_t>(std::max(range.count, 0)), start, rate);
    }
}

} // namespace Effect
