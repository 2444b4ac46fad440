/*
 * Walks the chunks of a RIFF file read from the byte source. Failures record a place and a message
 * through fail and answer invalid instead of throwing. getRiffChunk checks the 12-byte header and
 * returns the form's body with its cursor at offset 12. findChunk then moves a parent's cursor
 * forward chunk by chunk, so repeated calls find later chunks, and a rewound parent walks again
 * from its start.
 */
#include "media/RiffFile.h"

namespace Media {

namespace {

constexpr char riffPlace[] = "Media::RiffFile::getRiffChunk";
constexpr char findPlace[] = "Media::RiffFile::findChunk";

} // namespace

RiffFile::Result RiffFile::fail(const char* place, const char* message)
{
    // Only the last failure is kept, and the texts are the literals passed in.
    errorPlace_ = place;
    error_ = message;
    return Result::invalid;
}

RiffFile::Result RiffFile::getRiffChunk(uint32_t formType, Chunk& chunk)
{
    uint8_t header[12];
    if (!source_.readExact(0, header, sizeof(header)) || readLe32(header) != riffCode('R', 'I', 'F', 'F')) {
        return fail(riffPlace, "invalid RIFF file.");
    }
    // The form type is checked before the size, so a RIFF file of another form answers notFound
    // even when its size is bad.
    if (readLe32(header + 8) != formType) {
        return Result::notFound;
    }
    // The size counts the four-byte form type, so anything below 4 is invalid, and 64-bit
    // arithmetic keeps 8 + size from wrapping.
    const uint64_t size = readLe32(header + 4);
    if (size < 4) {
        return fail(riffPlace, "invalid RIFF file.");
    }
    if (8 + size > source_.getSize()) {
        return fail(riffPlace, "RIFF chunk exceeds the file.");
    }
    // The data follows the form type: a size of 100 gives a 96-byte chunk starting at 12.
    chunk = {size - 4, 12, 12};
    return Result::found;
}

RiffFile::Result RiffFile::findChunk(uint32_t code, Chunk& chunk, Chunk& parent)
{
    // A tail shorter than a chunk header is padding, not a chunk.
    while (parent.cursor >= parent.start && parent.cursor + 8 <= parent.end()) {
        const uint64_t headerAt = parent.cursor;
        uint8_t header[8];
        if (!source_.readExact(headerAt, header, sizeof(header))) {
            return fail(findPlace, "chunk header past the end of the file.");
        }
        const uint32_t id = readLe32(header);
        const uint64_t size = readLe32(header + 4);
        const uint64_t start = headerAt + 8;
        // The size is checked against the parent before the cursor moves, so a bad chunk leaves
        // the cursor where it was.
        if (start + size > parent.end()) {
            return fail(findPlace, "chunk exceeds its parent.");
        }
        // Odd sizes skip a pad byte: data at 20 with size 5 puts the next header at 26. The cursor
        // moves even on a match, so the next call continues after it.
        parent.cursor = start + size + (size & 1);
        if (id == code) {
            chunk = {size, start, start};
            return Result::found;
        }
        // A LIST's first four data bytes name its type, and a matching list returns the contents
        // after that type.
        if (id == riffCode('L', 'I', 'S', 'T') && size >= 4) {
            uint8_t listType[4];
            if (!source_.readExact(start, listType, sizeof(listType))) {
                return fail(findPlace, "chunk header past the end of the file.");
            }
            if (readLe32(listType) == code) {
                chunk = {size - 4, start + 4, start + 4};
                return Result::found;
            }
        }
    }
    return Result::notFound;
}

} // namespace Media
