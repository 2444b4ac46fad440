#pragma once

#include "media/ByteSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Media {

// What a WAV file's "fmt " and "data" chunks say, checked against the file. Built without
// Windows so that it can be fuzzed.
struct WaveFileInfo {
    // Set when the file is unusable; place and message of the error.
    const char* errorPlace = nullptr;
    const char* error = nullptr;
    // False for a file that parsed but has no audio we can describe (an over-long "fmt ", a zero
    // block alignment or byte rate); notice says why when it is worth a log line.
    bool hasAudio = false;
    const char* notice = nullptr;

    // The whole "fmt " chunk, at least the 18 bytes of a WAVEFORMATEX, with its extra-byte count
    // limited to the bytes that follow.
    std::vector<uint8_t> format;
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint32_t blockAlign = 0;
    uint32_t bytesPerSecond = 0;
    // Samples in one codec block, for the codecs that say (never 0 when set).
    std::optional<uint32_t> samplesPerBlock;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0; // plain samples: whole frames only
    int64_t sampleCount = 0;
};

// Rates and channel counts beyond these are refused: one second of them is what a read allocates.
inline constexpr int maxWaveSampleRate = 768000;
inline constexpr int maxWaveChannels = 8;

WaveFileInfo parseWaveFile(ByteSource& source);

} // namespace Media
