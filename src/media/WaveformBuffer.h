#pragma once

#include "system/AlignedBuffer.h"

#include <cstdint>

namespace Media {

class AudioBuffer;

// The timeline's picture of a source's audio: 128 points per second, each a minimum and a maximum
// byte (level -1 to 1 as 0 to 255, silence 128). Filled on the waveform worker, then read only.
class WaveformBuffer {
public:
    static constexpr int32_t pointsPerBlock = 128;

    // Points for that many one-second blocks, all 0 until set.
    explicit WaveformBuffer(int32_t blocks);

    // The 128 points of block i from the block's samples (both channels); no block sets them to
    // 0. A block past the end changes nothing.
    void setBlock(const AudioBuffer* block, int32_t i);

    static uint8_t levelByte(float level);

    const uint8_t* points() const { return static_cast<const uint8_t*>(data.data()); }
    int64_t byteSize() const { return data.size(); }

    System::AlignedBuffer data;
    int32_t pointCount = 0;
};

} // namespace Media
