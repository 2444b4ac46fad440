/*
 * Moves audio between interleaved sample bytes and planar float channels. Per-format reader
 * functions, picked by format tag and bit depth, let the `AudioBlockBuffer` constructor decode a
 * reader's frames, while `convertTo` interleaves the channels back into a `RawAudioBuffer` layout.
 * `channel(k)` maps any index of a mono buffer to channel 0, so loops over two channels also work
 * on mono buffers. The other members allocate, silence, copy and duplicate channels.
 */
#include "media/AudioBuffer.h"

#include "system/Exception.h"
#include "system/Log.h"

#include <windows.h>

#include <mmreg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Media {

namespace {

// Grows the channel to whole 32-byte units so that groups of 8 samples stay inside the block.
void allocateChannel(System::AlignedBuffer& buffer, uint32_t samples)
{
    // Widening before the multiply and rounding keeps large counts from wrapping; 10 samples are
    // 40 bytes, reserved as 64.
    const uint64_t bytes = uint64_t(samples) * sizeof(float);
    buffer.allocMemory(uint32_t((bytes + 31) & ~uint64_t(31)));
    buffer.allocMemory(uint32_t(bytes));
}

using SampleReader = float (*)(const uint8_t* bytes);

float readUnsigned8(const uint8_t* bytes)
{
    // Unsigned 8-bit has its zero at 128: byte 0 gives -1.0, 128 gives 0.0 and 255 gives 127/128.
    return float(int(bytes[0]) - 128) * (1.0f / 128.0f);
}

float readInt16(const uint8_t* bytes)
{
    int16_t value;
    std::memcpy(&value, bytes, 2);
    // -32768 maps to exactly -1.0 and 32767 to just under 1.0.
    return float(value) * (1.0f / 32768.0f);
}

float readInt24(const uint8_t* bytes)
{
    // The three little-endian bytes go into the top of a 32-bit word, so byte 2's high bit becomes
    // the sign; bytes 00 00 80 give 0x80000000, which is -1.0.
    const auto value = int32_t(uint32_t(bytes[2]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[0]) << 8);
    return float(double(value) * (1.0 / 2147483648.0));
}

float readInt32(const uint8_t* bytes)
{
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return float(double(value) * (1.0 / 2147483648.0));
}

float readFloat32(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Integer PCM of 8 (unsigned), 16, 24 and 32 bits and 32-bit float; null for anything else.
SampleReader findSampleReader(int32_t formatTag, int32_t bits)
{
    if (formatTag == WAVE_FORMAT_IEEE_FLOAT) {
        // Float data is read only as 32-bit single precision.
        return bits == 32 ? readFloat32 : nullptr;
    }
    if (formatTag != WAVE_FORMAT_PCM) {
        return nullptr;
    }
    switch (bits) {
    case 8:
        return readUnsigned8;
    case 16:
        return readInt16;
    case 24:
        return readInt24;
    case 32:
        return readInt32;
    default:
        return nullptr;
    }
}

} // namespace

void AudioBuffer::allocate(uint32_t samples, int32_t channels)
{
    channelCount = channels;
    sampleCount = samples;
    allocateChannel(channel0, samples);
    if (channels == 2) {
        allocateChannel(channel1, samples);
    } else {
        // A mono buffer keeps no second channel; `channel(1)` then answers channel 0.
        channel1 = System::AlignedBuffer();
    }
}

void AudioBuffer::clear()
{
    clearFrom(0);
}

void AudioBuffer::clearFrom(uint32_t j)
{
    // Also covers an empty buffer, where any `j` is past the end.
    if (j >= sampleCount) {
        return;
    }
    std::fill(channel(0) + j, channel(0) + sampleCount, 0.0f);
    if (channelCount == 2) {
        std::fill(channel(1) + j, channel(1) + sampleCount, 0.0f);
    }
}

float* AudioBuffer::channel(int k)
{
    return static_cast<float*>(k != 0 && channelCount == 2 ? channel1.data() : channel0.data());
}

const float* AudioBuffer::channel(int k) const
{
    return static_cast<const float*>(k != 0 && channelCount == 2 ? channel1.data() : channel0.data());
}

uint32_t AudioBuffer::copyFrom(uint32_t destination, const AudioBuffer& source, uint32_t begin, uint32_t end)
{
    // When nothing can be copied, the cursor comes back unmoved.
    if (begin >= end || destination >= sampleCount || begin >= source.sampleCount) {
        return destination;
    }
    // The copy stops at whichever end comes first: with 100 samples here, destination 90, range
    // [0, 50) and a 30-sample source, min(10, 50, 30) copies 10 and returns 100.
    const uint32_t count = std::min({sampleCount - destination, end - begin, source.sampleCount - begin});
    std::memcpy(channel(0) + destination, source.channel(0) + begin, count * sizeof(float));
    std::memcpy(channel(1) + destination, source.channel(1) + begin, count * sizeof(float));
    return destination + count;
}

std::unique_ptr<AudioBuffer> AudioBuffer::clone() const
{
    auto copy = std::make_unique<AudioBuffer>();
    // The copy gets the same channel count even when it has no samples.
    copy->allocate(sampleCount, channelCount);
    if (sampleCount != 0) {
        std::memcpy(copy->channel(0), channel(0), sampleCount * sizeof(float));
        if (channelCount == 2) {
            std::memcpy(copy->channel(1), channel(1), sampleCount * sizeof(float));
        }
    }
    return copy;
}

void AudioBuffer::convertTo(RawAudioBuffer& raw) const
{
    const bool stereo16 = raw.channels == 2 && raw.formatTag == 1 && raw.bitsPerSample == 16;
    const bool stereoFloat = raw.channels == 2 && raw.formatTag == 3 && raw.bitsPerSample == 32;
    const bool monoFloat = raw.channels == 1 && raw.formatTag == 3 && raw.bitsPerSample == 32;
    if (!stereo16 && !stereoFloat && !monoFloat) {
        throw System::Exception::fromMessageFormat("Media::AudioBuffer::convertTo", "audio format not supported.",
                                                   L"format = %d, bit = %d, ch = %d", int(raw.formatTag),
                                                   int(raw.bitsPerSample), int(raw.channels));
    }
    // Bytes per interleaved frame: two 16-bit samples, two floats, or one float.
    const uint32_t frameBytes = stereo16 ? 4 : (stereoFloat ? 8 : 4);
    raw.blockAlign = frameBytes;
    // Whole groups of 8 frames fit in the capacity; the bytes past the size are scratch.
    const uint64_t groupBytes = (uint64_t(sampleCount) + 7) / 8 * 8 * frameBytes;
    // Counts whose padded byte total exceeds 32 bits are refused rather than truncated.
    if (groupBytes > std::numeric_limits<uint32_t>::max()) {
        throw System::Exception::fromMessageFormat("Media::AudioBuffer::convertTo", "audio format not supported.",
                                                   L"samples = %u", sampleCount);
    }
    raw.data.allocMemory(uint32_t(groupBytes));
    raw.data.allocMemory(sampleCount * frameBytes);
    raw.sampleCount = sampleCount;
    const float* left = channel(0);
    const float* right = channel(1);
    auto* out = static_cast<uint8_t*>(raw.data.data());
    for (uint32_t i = 0; i < sampleCount; ++i) {
        if (stereo16) {
            for (int c = 0; c < 2; ++c) {
                // nearbyint rounds halves to even in the default rounding mode.
                const float sample = (c == 0 ? left : right)[i];
                // NaN becomes silence; other values are scaled so that 1.0 maps to 32768 before
                // saturation.
                const float scaled = std::isnan(sample) ? 0.0f : std::nearbyint(sample * 32768.0f);
                // Clamping in float before the cast keeps out-of-range values defined: 1.0 becomes
                // 32767 and -1.5 becomes -32768.
                const auto value = int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
                std::memcpy(out + i * 4 + c * 2, &value, 2);
            }
        } else if (stereoFloat) {
            std::memcpy(out + i * 8, left + i, 4);
            std::memcpy(out + i * 8 + 4, right + i, 4);
        } else {
            // Mono output sums the two channels; for a mono buffer both pointers are channel 0.
            const float sum = left[i] + right[i];
            std::memcpy(out + i * 4, &sum, 4);
        }
    }
}

AudioBlockBuffer::AudioBlockBuffer(const InputAudioData& input)
{
    const auto* bytes = static_cast<const uint8_t*>(input.data.data());
    const uint32_t size = input.data.size();
    const int32_t channels = input.channels;
    const SampleReader read = findSampleReader(input.formatTag, input.bitsPerSample);
    if (read == nullptr || (channels != 1 && channels != 2)) {
        System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
                          "can not convert audio data. format=%d bit=%d channel=%d", int(input.formatTag),
                          int(input.bitsPerSample), int(channels));
        // An empty stereo buffer lets callers go on without a special case.
        allocate(0, 2);
        return;
    }
    // Bit depths accepted by the reader table are 8, 16, 24 and 32, so the frame size is never
    // zero.
    const uint32_t sampleBytes = uint32_t(input.bitsPerSample) / 8;
    const uint32_t frameBytes = sampleBytes * uint32_t(channels);
    // Float mono stays mono; integer mono becomes two equal channels.
    const int32_t resultChannels = input.formatTag == 3 ? channels : 2;
    // Trailing bytes short of a whole frame are dropped: 1003 bytes of 16-bit stereo give 250
    // frames.
    allocate(size / frameBytes, resultChannels);
    for (uint32_t i = 0; i < sampleCount; ++i) {
        for (int32_t c = 0; c < resultChannels; ++c) {
            // In a stereo source, channel c is `c * sampleBytes` into the frame; a mono source
            // reads offset 0 for both channels.
            channel(c)[i] = read(bytes + i * frameBytes + (channels == 2 ? uint32_t(c) * sampleBytes : 0));
        }
    }
}

} // namespace Media
