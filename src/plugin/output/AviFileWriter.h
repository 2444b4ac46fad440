#pragma once

#include "system/File.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Plugin {

// The layout of an uncompressed AVI with one video and one audio stream: AVI 1.0 with "idx1" in
// the first RIFF chunk, continued in "AVIX" chunks with OpenDML indexes ("indx", ix00/ix01,
// "LIST" "odml") once the first chunk is full. The placeholders for the OpenDML headers are
// "JUNK" chunks until then, so a short file is a plain AVI 1.0 file. Every 32-bit size and
// offset is checked before its chunk is written. One thread.
class AviFileWriter {
public:
    struct Format {
        int width = 0;
        int height = 0;
        int rate = 30;
        int scale = 1;
        BITMAPINFOHEADER video{};
        // WAVEFORMATEX fields.
        int formatTag = 1;
        int bitsPerSample = 16;
        int channels = 2;
        int sampleRate = 48000;
    };

    struct Limits {
        // A RIFF chunk that has grown beyond this is ended after the frame.
        uint64_t riffThreshold = 0x7DFFFFFF;
        // No RIFF chunk may become larger: a frame that would make it so goes to the next one.
        uint64_t riffMaximum = 0xFFFFFFF0;
        uint32_t maxRiffChunks = 100;
    };

    // Writes the headers and begins the first "movi" list.
    AviFileWriter(System::File& file, const Format& format, const Limits& limits);

    // One frame: its picture ("00db") and its sound ("01wb"); may begin a new RIFF chunk first.
    void writeFrame(const void* video, uint32_t videoBytes, const void* audio, uint32_t audioBytes,
                    uint32_t audioSamples);
    // Ends the last RIFF chunk and patches the headers.
    void finish();

    uint32_t getRiffChunkCount() const { return finishedRiffs_ + 1; }

private:
    struct IndexEntry {
        uint64_t position;
        uint32_t size;
        uint16_t stream;
    };
    static constexpr size_t superIndexSize = 1624;
    static constexpr uint32_t superIndexEntries = 100;

    void write(const void* bytes, size_t size);
    void writeFourCC(const char* code);
    void writeUInt32(uint32_t value);
    uint64_t beginChunk(const char* code);
    uint64_t beginList(const char* code, const char* type);
    void endChunk(uint64_t dataPosition);
    void writeAt(uint64_t position, const void* bytes, size_t size);
    void writeChunk(const char* code, const void* bytes, uint32_t size, uint16_t stream);
    void writeAlignment();
    void beginMovi();
    void endRiff();
    void changeRiff();
    void writeStandardIndex(uint16_t stream, uint32_t duration);
    void patchHeaders();
    // The bytes the current RIFF chunk's indexes take when it ends with `extra` more entries.
    uint64_t indexBytes(size_t extraVideo, size_t extraAudio) const;

    System::File& file_;
    Format format_;
    Limits limits_;
    uint64_t position_ = 0;
    uint64_t riffData_ = 0;
    uint64_t riffStart_ = 0;
    uint64_t moviData_ = 0;
    uint64_t avihData_ = 0;
    uint64_t videoStrhData_ = 0;
    uint64_t audioStrhData_ = 0;
    std::array<uint64_t, 2> superIndexData_{};
    uint64_t odmlData_ = 0;
    std::array<std::vector<uint8_t>, 2> superIndexes_;
    std::vector<IndexEntry> entries_;
    uint32_t finishedRiffs_ = 0;
    uint32_t videoChunks_ = 0;
    uint32_t videoChunksBefore_ = 0;
    uint64_t audioSamples_ = 0;
    uint64_t audioSamplesBefore_ = 0;
    uint32_t largestVideo_ = 0;
    uint32_t largestAudio_ = 0;
    bool openDml_ = false;
};

} // namespace Plugin
