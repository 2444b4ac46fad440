// The BMP header checks and the row fix-ups on arbitrary bytes.
#include "media/BitmapFileParse.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Media::MemoryByteSource source(data, size);
    const Media::StoredPicture picture = Media::parseBmpFile(source);
    // A refused file has nothing further to check.
    if (picture.refusal != nullptr) {
        return 0;
    }
    // What the reader relies on: the pixels lie inside the file, rows exactly cover the picture
    // bytes, and a row holds at least a full row of pixels (width 5 at 24 bits needs rowBytes of
    // at least 15).
    if (picture.pixelOffset + picture.pictureBytes > size ||
        picture.rowBytes * uint64_t(picture.height) != picture.pictureBytes ||
        picture.rowBytes < uint64_t(picture.width) * picture.bitCount / 8) {
        __builtin_trap();
    }
    std::vector<uint8_t> rows(size_t(picture.pictureBytes));
    // The range was proven inside the file above, so a short read is a failure.
    if (!source.readExact(picture.pixelOffset, rows.data(), rows.size())) {
        __builtin_trap();
    }
    if (picture.topDown) {
        Media::flipRows(rows.data(), picture.rowBytes, picture.height);
    }
    if (picture.bitCount == 32) {
        Media::makeOpaqueWhenAlphaIsZero(rows.data(), picture.rowBytes, picture.width, picture.height);
    }
    return 0;
}
