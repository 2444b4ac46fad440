#pragma once

#include "system/AlignedBuffer.h"

#include <cstdint>

namespace Media {

// Interleaved frames as the media readers deliver them (format tag 1 integer PCM, 3 IEEE float).
// The byte size of data counts; the sample count is informative.
struct InputAudioData {
    System::AlignedBuffer data;
    int32_t formatTag = 0;
    uint32_t sampleCount = 0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
};

// Planar 32-bit float audio with one or two channels. Each channel's capacity is its size rounded
// up to 32 bytes so that whole groups of 8 samples may be read and written. Filled by one thread
// before it is shared.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    virtual ~AudioBuffer() = default;

    // Samples are not cleared; a mono buffer frees its second channel.
    void allocate(uint32_t samples, int32_t channels);
    void clear();
    // Silences samples from index j on.
    void clearFrom(uint32_t j);
    // Channel 1 of a stereo buffer for k != 0, else channel 0: a mono buffer answers both.
    float* channel(int k);
    const float* channel(int k) const;

    System::AlignedBuffer channel0;
    System::AlignedBuffer channel1;
    int32_t channelCount = 0;
    uint32_t sampleCount = 0;
};

// One second (or less, at the end) of a source, converted from a reader's interleaved samples.
class AudioBlockBuffer : public AudioBuffer {
public:
    // No samples yet: the audio cache allocates and fills the blocks it builds from its sources.
    AudioBlockBuffer() = default;
    // 16- and 24-bit PCM and 32-bit float, one or two channels; mono integer audio becomes two
    // equal channels. Anything else logs a warning and gives an empty stereo buffer.
    explicit AudioBlockBuffer(const InputAudioData& input);
};

} // namespace Media
