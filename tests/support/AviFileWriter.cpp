/*
 * Builds AVI files byte by byte for the reader tests. Each chunk or list is opened with a zero
 * size that is patched once its body is written, and an odd length is padded. makeAvi writes the
 * header list with one stream list per stream, then the movi data, followed by either an idx1
 * index or OpenDML standard indexes. For OpenDML, the chunks are split into two parts, the second
 * inside an AVIX RIFF. Each part's index chunk is then recorded in super index entries reserved
 * earlier in the stream's header list.
 */
#include "support/AviFileWriter.h"

#include <cstring>

namespace TestMedia {

namespace {

void putCode(Bytes& out, const std::string& code)
{
    // Copies the first four characters; the code must hold at least four.
    out.insert(out.end(), code.begin(), code.begin() + 4);
}

// Overwrites four bytes already written, starting at at, least significant byte first.
void setLe32(Bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

// Writes the header of a chunk or list and answers where its size goes.
size_t beginChunk(Bytes& out, const std::string& id)
{
    putCode(out, id);
    putLe32(out, 0);
    return out.size() - 4;
}

void endChunk(Bytes& out, size_t sizeAt)
{
    // The size counts only the bytes after the size field. The pad byte that keeps the next chunk
    // at an even offset is added afterwards and is not counted.
    setLe32(out, sizeAt, uint32_t(out.size() - sizeAt - 4));
    if (out.size() % 2 != 0) {
        out.push_back(0);
    }
}

void putChunk(Bytes& out, const std::string& id, const Bytes& body)
{
    const size_t sizeAt = beginChunk(out, id);
    out.insert(out.end(), body.begin(), body.end());
    endChunk(out, sizeAt);
}

std::string chunkId(int stream, const std::string& kind)
{
    // A '0' followed by one digit, so ids stay two digits only for streams 0 to 9. For example,
    // stream 1 with kind "wb" gives "01wb".
    return std::string{'0', char('0' + stream)} + kind;
}

Bytes makeStreamHeader(const AviStream& stream)
{
    Bytes header;
    putCode(header, stream.type);
    putCode(header, stream.handler);
    // The fields up to byte 20 stay zero, then scale and rate follow. After the sample size, the
    // header is zero-filled to 56 bytes.
    header.resize(20, 0);
    putLe32(header, stream.scale);
    putLe32(header, stream.rate);
    putLe32(header, 0);
    putLe32(header, stream.length);
    putLe32(header, 0);
    putLe32(header, 0xFFFFFFFF);
    putLe32(header, stream.sampleSize);
    header.resize(56, 0);
    return header;
}

// Where a chunk's header starts in the output, kept with the chunk to compute index offsets.
struct Placed {
    size_t header = 0;
    const AviChunk* chunk = nullptr;
};

} // namespace

// A 40-byte header followed by the palette. The colour count is the palette's byte size over 4,
// one entry per four bytes.
Bytes makeBitmapInfo(int32_t width, int32_t height, int bits, const std::string& compression, const Bytes& palette)
{
    Bytes header;
    putLe32(header, 40);
    putLe32(header, uint32_t(width));
    putLe32(header, uint32_t(height));
    putLe16(header, 1);
    putLe16(header, uint32_t(bits));
    putCode(header, compression);
    putLe32(header, 0);
    putLe32(header, 0);
    putLe32(header, 0);
    putLe32(header, uint32_t(palette.size() / 4));
    putLe32(header, 0);
    header.insert(header.end(), palette.begin(), palette.end());
    return header;
}

Bytes makeAvi(const std::vector<AviStream>& streams, const std::vector<AviChunk>& chunks, AviIndex index, bool odmlList)
{
    const bool openDml = index == AviIndex::openDml;
    Bytes out;
    const size_t riffAt = beginChunk(out, "RIFF");
    putCode(out, "AVI ");
    const size_t hdrlAt = beginChunk(out, "LIST");
    putCode(out, "hdrl");
    putChunk(out, "avih", Bytes(56, 0));
    // Where each stream's two super index entries go.
    std::vector<size_t> superEntries;
    for (size_t s = 0; s < streams.size(); ++s) {
        const size_t strlAt = beginChunk(out, "LIST");
        putCode(out, "strl");
        putChunk(out, "strh", makeStreamHeader(streams[s]));
        putChunk(out, "strf", streams[s].format);
        if (openDml) {
            Bytes indx;
            putLe16(indx, 4);
            indx.push_back(0);
            indx.push_back(0); // an index of indexes
            putLe32(indx, 2);
            putCode(indx, chunkId(int(s), streams[s].type == "vids" ? "db" : "wb"));
            // A 24-byte header, then room for two 16-byte entries, one for each part.
            indx.resize(24 + 2 * 16, 0);
            putChunk(out, "indx", indx);
            // The indx body is 56 bytes, which is even, so no pad follows it; its first entry
            // therefore starts 32 bytes before the end.
            superEntries.push_back(out.size() - 32);
        }
        endChunk(out, strlAt);
    }
    if (openDml && odmlList) {
        const size_t odmlAt = beginChunk(out, "LIST");
        putCode(out, "odml");
        putChunk(out, "dmlh", Bytes(248, 0));
        endChunk(out, odmlAt);
    }
    endChunk(out, hdrlAt);

    const size_t parts = openDml ? 2 : 1;
    // The first part takes the larger half; for example, 5 chunks split into 3 and 2.
    const size_t half = openDml ? (chunks.size() + 1) / 2 : chunks.size();
    size_t avixAt = 0;
    for (size_t part = 0; part < parts; ++part) {
        if (part == 1) {
            avixAt = beginChunk(out, "RIFF");
            putCode(out, "AVIX");
        }
        const size_t moviAt = beginChunk(out, "LIST");
        const size_t moviCode = out.size();
        putCode(out, "movi");
        std::vector<Placed> placed;
        for (size_t i = part * half; i < std::min(chunks.size(), (part + 1) * half); ++i) {
            placed.push_back({out.size(), &chunks[i]});
            putChunk(out, chunkId(chunks[i].stream, chunks[i].kind), chunks[i].data);
        }
        for (size_t s = 0; openDml && s < streams.size(); ++s) {
            Bytes ix;
            putLe16(ix, 2);
            ix.push_back(0);
            ix.push_back(1); // an index of chunks
            size_t count = 0;
            for (const Placed& p : placed) {
                count += p.chunk->stream == int(s) ? 1 : 0;
            }
            putLe32(ix, uint32_t(count));
            putCode(ix, chunkId(int(s), streams[s].type == "vids" ? "db" : "wb"));
            // The base offset is the movi list's "LIST" code. Each entry's offset skips the
            // chunk's 8-byte header to point at its data.
            putLe32(ix, uint32_t(moviAt - 4));
            putLe32(ix, 0);
            putLe32(ix, 0);
            for (const Placed& p : placed) {
                if (p.chunk->stream == int(s)) {
                    putLe32(ix, uint32_t(p.header + 8 - (moviAt - 4)));
                    // The top bit of the size marks a chunk that is not a key chunk.
                    putLe32(ix, uint32_t(p.chunk->data.size()) | (p.chunk->key ? 0 : 0x80000000u));
                }
            }
            const size_t ixAt = out.size();
            putChunk(out, "ix0" + std::string(1, char('0' + s)), ix);
            // The part picks the stream's first or second super entry. The entry records where the
            // ix chunk starts, its full size including header and pad, and its chunk count.
            const size_t entry = superEntries[s] + part * 16;
            setLe32(out, entry, uint32_t(ixAt));
            setLe32(out, entry + 4, 0);
            setLe32(out, entry + 8, uint32_t(out.size() - ixAt));
            setLe32(out, entry + 12, uint32_t(count));
        }
        endChunk(out, moviAt);
        // idx1 follows the first movi list. Relative offsets count from the "movi" code, absolute
        // ones from the file's start.
        if (part == 0 && (index == AviIndex::relative || index == AviIndex::absolute)) {
            Bytes idx1;
            for (const Placed& p : placed) {
                putCode(idx1, chunkId(p.chunk->stream, p.chunk->kind));
                putLe32(idx1, p.chunk->key ? 0x10 : 0);
                putLe32(idx1, uint32_t(index == AviIndex::relative ? p.header - moviCode : p.header));
                putLe32(idx1, uint32_t(p.chunk->data.size()));
            }
            putChunk(out, "idx1", idx1);
        }
        if (part == 0) {
            // The first RIFF closes after movi and idx1, so the AVIX RIFF of an OpenDML file
            // follows it rather than nesting inside it.
            endChunk(out, riffAt);
        }
    }
    if (openDml) {
        endChunk(out, avixAt);
    }
    return out;
}

} // namespace TestMedia
