// The AVI headers, both index kinds and the movi walk on arbitrary bytes.
#include "media/AviFileParse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Media::MemoryByteSource source(data, size);
    const Media::AviFileInfo info = Media::parseAviFile(source);
    // What the reader relies on: no more entries than the file has room for, whole headers, sane
    // rates and sizes, and positions that only grow.
    if (info.video.size() + info.audio.size() > size / 8 + 1) {
        __builtin_trap();
    }
    if (info.hasVideo && (info.videoFormat.size() < 40 || info.rate == 0 || info.scale == 0 || info.width <= 0 ||
                          info.frameCount < 0 || size_t(info.frameCount) > info.video.size() + 0xFFFFFFFFull)) {
        __builtin_trap();
    }
    if (info.hasAudio) {
        const size_t extra = size_t(info.audioFormat[16] | info.audioFormat[17] << 8);
        if (info.audioFormat.size() < 18 || extra > info.audioFormat.size() - 18 || info.blockAlign == 0 ||
            info.audioRate == 0 || info.audioScale == 0 || info.sampleRate <= 0 || info.sampleCount < 0) {
            __builtin_trap();
        }
        for (size_t i = 1; i < info.audio.size(); ++i) {
            if (info.audio[i].position < info.audio[i - 1].position) {
                __builtin_trap();
            }
        }
        for (int64_t block : {int64_t(0), int64_t(1), int64_t(7), int64_t(2147483647)}) {
            const uint64_t position =
                Media::aviAudioBlockPosition(block, info.audioRate, info.audioScale, info.blockAlign);
            if (position % info.blockAlign != 0 && position != UINT64_MAX) {
                __builtin_trap();
            }
        }
    }
    // Reading an entry as the reader would: only after checking it lies inside the file.
    uint8_t probe[16];
    for (const Media::AviVideoEntry& entry : info.video) {
        if (entry.offset <= size && entry.size <= size - entry.offset && entry.size >= 1) {
            if (source.read(entry.offset, probe, 1) != 1) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
