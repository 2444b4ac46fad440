#pragma once

#include "media/RawAudioBuffer.h"
#include "system/AlignedBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    // Copies source samples [begin, end) to index destination on, as far as this buffer reaches;
    // a mono buffer ends with the source's second channel. Returns destination + the count.
    uint32_t copyFrom(uint32_t destination, const AudioBuffer& source, uint32_t begin, uint32_t end);
    std::unique_ptr<AudioBuffer> clone() const;
    // Interleaves into the raw buffer's layout: stereo 16-bit PCM (rounded to nearest even,
    // saturated), stereo float, or mono float as the sum of both channels. Anything else throws.
    void convertTo(RawAudioBuffer& raw) const;

    System::AlignedBuffer channel0;
    System::AlignedBuffer channel1;
    int32_t channelCount = 0;
    uint32_t sampleCount = 0;
};

// One second (or less, at the end) of a source, converted from a reader's interleaved samples.
class AudioBlockBuffer : public AudioBuffer {
public:
    // No samples yet: the audio cache and the scene renderer allocate and fill the blocks they build.
    AudioBlockBuffer() = default;
    // 8-, 16-, 24- and 32-bit PCM and 32-bit float, one or two channels; mono integer audio becomes
    // two equal channels. Anything else logs a warning and gives an empty stereo buffer.
    explicit AudioBlockBuffer(const InputAudioData& input);

    // The magnitudes of the 2048-point transform of the last 2048-sample window of both channels
    // summed, × 48 and clamped to 0..32767: 1024 values.
    static std::vector<float> analyzeFourier(const AudioBuffer& buffer);
};

// Up to 1024 smoothed levels (0..32767) of the buffer's bands on a mostly logarithmic
// frequency axis; count is at least 1.
std::vector<float> analyzeAudioSpectrum(const AudioBuffer& buffer, int count);

} // namespace Media
