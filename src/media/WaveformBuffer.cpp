/*
 * Builds the timeline's waveform bytes. The constructor zeroes two bytes per point for the given
 * number of blocks, and setBlock fills one block's 128 minimum and maximum pairs from an audio
 * buffer through levelByte.
 */
#include "media/WaveformBuffer.h"

#include "media/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Media {

WaveformBuffer::WaveformBuffer(int32_t blocks) : pointCount(pointsPerBlock * std::max(blocks, 0))
{
    data.allocMemory(uint32_t(pointCount) * 2);
    std::memset(data.data(), 0, data.size());
}

uint8_t WaveformBuffer::levelByte(float level)
{
    // Level -1 maps to 0, 0 to 128 and 0.5 to 192; a level of 1 gives 256, which is clamped to
    // 255.
    const float scaled = std::trunc((level + 1.0f) * 128.0f);
    return uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

void WaveformBuffer::setBlock(const AudioBuffer* block, int32_t i)
{
    if (i < 0 || int64_t(i) * pointsPerBlock + pointsPerBlock > pointCount) {
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(data.data()) + size_t(i) * pointsPerBlock * 2;
    if (block == nullptr) {
        std::memset(out, 0, pointsPerBlock * 2);
        return;
    }
    const uint64_t n = block->sampleCount;
    const float* channels[2] = {block->channel(0), block->channel(1)};
    for (uint64_t k = 1; k <= pointsPerBlock; ++k) {
        float low = 0.0f;
        float high = 0.0f;
        // Point k covers samples n(k-1)/128 up to nk/128, so n 48000 gives 375 samples each. With
        // fewer than 128 samples, some points get none and keep their 0 start, which is written as
        // byte 128.
        for (uint64_t s = n * (k - 1) / pointsPerBlock; s < n * k / pointsPerBlock; ++s) {
            for (const float* channel : channels) {
                // A sample that is not a number takes part in neither.
                low = channel[s] < low ? channel[s] : low;
                high = channel[s] > high ? channel[s] : high;
            }
        }
        out[(k - 1) * 2] = levelByte(low);
        out[(k - 1) * 2 + 1] = levelByte(high);
    }
}

} // namespace Media
