/*
 * Gives the parsers offset-based reads over a System::File: each read is clamped to the size
 * recorded at construction, then seeks and reads in blocks of at most 2^30 bytes.
 */
#include "media/FileByteSource.h"

#include <algorithm>

namespace Media {

size_t FileByteSource::read(uint64_t offset, void* buffer, size_t size)
{
    // An offset at or past the end reads nothing; no seek is done.
    if (offset >= size_) {
        return 0;
    }
    // Example: size_ 50, offset 10 and size 100 read count 40 bytes.
    const size_t count = size_t(std::min<uint64_t>(size, size_ - offset));
    file_.seek(offset);
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t done = 0; done < count;) {
        // readBlock takes a 32-bit count, so large reads go in 1 GiB pieces.
        const uint32_t piece = uint32_t(std::min<size_t>(count - done, 1u << 30));
        file_.readBlock(out + done, piece);
        done += piece;
    }
    return count;
}

} // namespace Media
