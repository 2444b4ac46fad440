#pragma once

#include "media/ByteSource.h"

#include <cstdint>
#include <vector>

namespace Media {

// One frame of the video stream as the indexes place it.
struct AviVideoEntry {
    uint64_t offset = 0;
    uint32_t size = 0;
    bool delta = false; // not a key frame
};

// One chunk of the audio stream; position is the sum of the sizes of all earlier chunks.
struct AviAudioEntry {
    uint64_t position = 0;
    uint64_t offset = 0;
    uint32_t size = 0;
};

// What an AVI file's headers and indexes say, checked against the file: every entry lies inside
// it, every count is bounded by the chunk holding it. Built without Windows so it can be fuzzed.
struct AviFileInfo {
    // Set when the file is unusable.
    const char* errorPlace = nullptr;
    const char* error = nullptr;
    // Log lines about streams dropped or counts mended; each names its place.
    struct Notice {
        const char* place;
        const char* text;
    };
    std::vector<Notice> notices;

    bool openDml = false;
    uint64_t fileSize = 0;

    bool hasVideo = false;
    // The whole "strf" of the video stream, at least a 40-byte BITMAPINFOHEADER.
    std::vector<uint8_t> videoFormat;
    uint32_t codec = 0; // 0 for BI_RGB and "DIB "
    int width = 0;
    int height = 0; // as stored: negative for top-down rows
    uint32_t rate = 0;
    uint32_t scale = 0;
    int frameCount = 0;
    std::vector<AviVideoEntry> video;

    bool hasAudio = false;
    // The whole "strf" of the audio stream, at least 18 bytes, cbSize limited to what follows.
    std::vector<uint8_t> audioFormat;
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint32_t blockAlign = 0;
    uint32_t audioRate = 0;
    uint32_t audioScale = 0;
    uint32_t audioLength = 0;
    int64_t sampleCount = 0;
    std::vector<AviAudioEntry> audio;
};

// Four-character codes compared with 'a'..'z' in upper case and "DIB " taken as 0.
uint32_t normalizeAviCode(uint32_t code);

AviFileInfo parseAviFile(ByteSource& source);

// Byte position of audio block b (one second each) in a stream of the header's rate and scale:
// b x rate x block alignment / scale without overflow, rounded down to a whole block.
uint64_t aviAudioBlockPosition(int64_t block, uint32_t rate, uint32_t scale, uint32_t blockAlign);

} // namespace Media
