// The TGA header checks and the row conversion on arbitrary bytes.
#include "media/BitmapFileParse.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Media::MemoryByteSource source(data, size);
    const Media::StoredPicture picture = Media::parseTgaFile(source);
    if (picture.refusal != nullptr) {
        return 0;
    }
    // The parser may only accept a picture whose pixel bytes lie inside the input and whose row
    // size times height equals its stored byte count; a trap turns either breach into a fuzzer
    // crash.
    if (picture.pixelOffset + picture.pictureBytes > size ||
        picture.rowBytes * uint64_t(picture.height) != picture.pictureBytes) {
        __builtin_trap();
    }
    std::vector<uint8_t> stored(size_t(picture.pictureBytes));
    if (!source.readExact(picture.pixelOffset, stored.data(), stored.size())) {
        __builtin_trap();
    }
    // Four output bytes per pixel, with rows packed and no padding.
    const size_t pitch = size_t(picture.width) * 4;
    std::vector<uint8_t> image(pitch * picture.height);
    Media::convertTgaRows(picture, stored.data(), image.data(), pitch);
    return 0;
}
