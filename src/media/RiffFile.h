#pragma once

#include "media/ByteSource.h"

#include <cstdint>

namespace Media {

// The chunk walk of RIFF files (WAV, AVI). Every size and offset is 64-bit and each chunk is
// checked against its parent and the file before anyone reads it, so a hostile size can neither
// wrap around nor send a later read past the data. Parse failures are texts, not exceptions, so
// the walk builds without Windows.
class RiffFile {
public:
    struct Chunk {
        uint64_t size = 0;   // bytes of the chunk's data
        uint64_t start = 0;  // file offset of the data
        uint64_t cursor = 0; // file offset of the next sub-chunk to examine
        uint64_t end() const { return start + size; }
        // The same chunk, walked again from its beginning.
        Chunk rewound() const { return {size, start, start}; }
    };

    enum class Result { found, notFound, invalid };

    explicit RiffFile(ByteSource& source) : source_(source) {}

    // The top chunk when its form type is formType; notFound for another form, invalid when the
    // file is no RIFF file or the chunk does not fit the file.
    Result getRiffChunk(uint32_t formType, Chunk& chunk);
    // The next chunk (or LIST of that type) named code after the parent's cursor, which moves past
    // it; invalid when a chunk reaches beyond its parent.
    Result findChunk(uint32_t code, Chunk& chunk, Chunk& parent);

    // Why the last call answered invalid.
    const char* getErrorPlace() const { return errorPlace_; }
    const char* getError() const { return error_; }

private:
    Result fail(const char* place, const char* message);

    ByteSource& source_;
    const char* errorPlace_ = nullptr;
    const char* error_ = nullptr;
};

} // namespace Media
