#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Media {
class AudioBuffer;
}

namespace Cache {

// Where the first output sample of a read lies in the source: block, sample within the block and
// the phase past that sample in units of 1/outputRate of a source sample. Pure arithmetic.
struct SourcePosition {
    // The source rate scaled by the speed; 0 reads silence.
    int64_t effectiveRate = 0;
    int64_t block = 0;
    int64_t sample = 0;
    int64_t phase = 0;
    bool reverse = false;
};

// firstSample counts at outputRate; offset in seconds, rounded to whole source samples; speed
// signed (negative reads backwards).
SourcePosition computeSourcePosition(int64_t firstSample, int32_t outputRate, int32_t sourceRate, double offset,
                                     double speed);

// A source block by number, or none when the source has no such block.
using SourceBlockFetch = std::function<std::shared_ptr<const Media::AudioBuffer>(int64_t block)>;

// Fills the stereo output (allocated to its sample count) from the source blocks starting at the
// position: copied when the rates agree, interpolated linearly when the source is slower, averaged
// over each output sample's span when it is faster; reversed for a negative speed. Where the
// source ends the rest is silence.
void resampleAudio(Media::AudioBuffer& output, const SourcePosition& position, int32_t outputRate, int32_t sourceRate,
                   const SourceBlockFetch& fetch);

} // namespace Cache
