#include "media/AudioBuffer.h"

#include "system/Log.h"

#include <algorithm>
#include <cstring>

namespace Media {

namespace {

// Grows the channel to whole 32-byte units so that groups of 8 samples stay inside the block.
void allocateChannel(System::AlignedBuffer& buffer, uint32_t samples)
{
    const uint64_t bytes = uint64_t(samples) * sizeof(float);
    buffer.allocMemory(uint32_t((bytes + 31) & ~uint64_t(31)));
    buffer.allocMemory(uint32_t(bytes));
}

int32_t readInt24(const uint8_t* bytes)
{
    return int32_t(uint32_t(bytes[2]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[0]) << 8);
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
        channel1 = System::AlignedBuffer();
    }
}

void AudioBuffer::clear()
{
    clearFrom(0);
}

void AudioBuffer::clearFrom(uint32_t j)
{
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

AudioBlockBuffer::AudioBlockBuffer(const InputAudioData& input)
{
    const auto* bytes = static_cast<const uint8_t*>(input.data.data());
    const uint32_t size = input.data.size();
    const int32_t channels = input.channels;
    const bool stereo = channels == 2;
    if (input.formatTag == 3 && input.bitsPerSample == 32 && (channels == 1 || stereo)) {
        const uint32_t frameBytes = 4 * uint32_t(channels);
        allocate(size / frameBytes, channels);
        for (uint32_t i = 0; i < sampleCount; ++i) {
            for (int32_t c = 0; c < channels; ++c) {
                std::memcpy(channel(c) + i, bytes + i * frameBytes + c * 4, 4);
            }
        }
    } else if (input.formatTag == 1 && input.bitsPerSample == 16 && (channels == 1 || stereo)) {
        const uint32_t frameBytes = 2 * uint32_t(channels);
        allocate(size / frameBytes, 2);
        for (uint32_t i = 0; i < sampleCount; ++i) {
            for (int32_t c = 0; c < 2; ++c) {
                int16_t value;
                std::memcpy(&value, bytes + i * frameBytes + (stereo ? c * 2 : 0), 2);
                channel(c)[i] = float(value) * (1.0f / 32768.0f);
            }
        }
    } else if (input.formatTag == 1 && input.bitsPerSample == 24 && (channels == 1 || stereo)) {
        const uint32_t frameBytes = 3 * uint32_t(channels);
        allocate(size / frameBytes, 2);
        for (uint32_t i = 0; i < sampleCount; ++i) {
            for (int32_t c = 0; c < 2; ++c) {
                const int32_t value = readInt24(bytes + i * frameBytes + (stereo ? c * 3 : 0));
                channel(c)[i] = float(double(value) * (1.0 / 2147483648.0));
            }
        }
    } else {
        System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
                          "can not convert audio data. format=%d bit=%d channel=%d", int(input.formatTag),
                          int(input.bitsPerSample), int(channels));
        allocate(0, 2);
    }
}

} // namespace Media
