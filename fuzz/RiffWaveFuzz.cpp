// The RIFF chunk walk and the WAV format checks on arbitrary bytes.
#include "media/RiffFile.h"
#include "media/WaveFileParse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Walks every chunk and LIST below the parent, as the AVI reader will.
void walkAll(Media::RiffFile& riff, Media::RiffFile::Chunk parent, int depth)
{
    const uint32_t codes[] = {Media::riffCode('L', 'I', 'S', 'T'), Media::riffCode('d', 'a', 't', 'a'),
                              Media::riffCode('m', 'o', 'v', 'i')};
    for (uint32_t code : codes) {
        Media::RiffFile::Chunk walk = parent.rewound();
        Media::RiffFile::Chunk chunk;
        for (int count = 0; count < 64 && riff.findChunk(code, chunk, walk) == Media::RiffFile::Result::found;
             ++count) {
            if (chunk.start < parent.start || chunk.end() > parent.end()) {
                __builtin_trap();
            }
            if (depth < 4) {
                walkAll(riff, chunk, depth + 1);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Media::MemoryByteSource source(data, size);
    const Media::WaveFileInfo info = Media::parseWaveFile(source);
    if (info.error == nullptr && info.hasAudio) {
        // What the readers rely on: a whole WAVEFORMATEX whose extra bytes are really there, and
        // a data chunk inside the file.
        if (info.format.size() < 18 || size_t(info.format[16] | info.format[17] << 8) > info.format.size() - 18 ||
            info.dataOffset + info.dataSize > size || info.blockAlign == 0 || info.bytesPerSecond == 0 ||
            info.sampleRate <= 0 || info.channels <= 0 || info.sampleCount < 0) {
            __builtin_trap();
        }
        // The plain-sample read of each one-second block, for the formats the reader delivers.
        const bool plain = (info.formatTag == 1 && (info.bitsPerSample == 16 || info.bitsPerSample == 24)) ||
                           (info.formatTag == 3 && info.bitsPerSample == 32);
        if (plain) {
            std::vector<uint8_t> second(size_t(info.sampleRate) * info.channels * (info.bitsPerSample / 8));
            for (uint64_t from = 0; from < info.dataSize && from < 64 * uint64_t(info.bytesPerSecond);
                 from += info.bytesPerSecond) {
                const size_t count = size_t(std::min<uint64_t>(info.dataSize - from, second.size()));
                if (!source.readExact(info.dataOffset + from, second.data(), count)) {
                    __builtin_trap();
                }
            }
        }
    }
    Media::RiffFile riff(source);
    Media::RiffFile::Chunk top;
    if (riff.getRiffChunk(Media::riffCode('W', 'A', 'V', 'E'), top) == Media::RiffFile::Result::found) {
        walkAll(riff, top, 0);
    }
    return 0;
}
