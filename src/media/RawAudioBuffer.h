#pragma once

#include "system/AlignedBuffer.h"

#include <cstdint>

namespace Media {

// Interleaved output audio for the sound device and the file writers. The creator sets the
// format fields; the converter fills the data and the sample count.
struct RawAudioBuffer {
    System::AlignedBuffer data;
    // Frames.
    uint32_t sampleCount = 0;
    // Bytes per frame.
    uint32_t blockAlign = 0;
    // 1 integer PCM, 3 IEEE float.
    int32_t formatTag = 0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
};

} // namespace Media
