/*
 * Builds test media files in memory as little-endian byte vectors: RIFF/WAVE, BMP, TGA and GIF.
 * putLe16 and putLe32 write every multi-byte field. makeWave combines makeFormatChunk and
 * makeRiff. The picture writers copy the Picture's rows in the file's row order, and makeGif packs
 * its indices into an LZW stream of literal codes cut into sub-blocks.
 */
#include "support/MediaFileWriter.h"

#include <algorithm>
#include <cstring>

namespace TestMedia {

void putLe16(Bytes& out, uint32_t value)
{
    // Only the low 16 bits of value are written; higher bits are dropped.
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putLe32(Bytes& out, uint32_t value)
{
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

std::string toString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes makeFormatChunk(const WaveFormat& format)
{
    // Bytes per frame: 2 channels × 16 bits / 8 = 4, so 48000 Hz gives 192000 bytes per second
    // below.
    const uint32_t frame = uint32_t(format.channels) * format.bits / 8;
    Bytes out;
    putLe16(out, format.tag);
    putLe16(out, format.channels);
    putLe32(out, format.rate);
    putLe32(out, format.bytesPerSecond != 0 ? format.bytesPerSecond : frame * format.rate);
    putLe16(out, format.blockAlign != 0 ? format.blockAlign : frame);
    putLe16(out, format.bits);
    // A plain PCM chunk with no extra bytes stays at 16 bytes; any other tag, or any extra bytes,
    // adds cbSize and those bytes.
    if (format.tag != 1 || !format.extra.empty()) {
        putLe16(out, uint32_t(format.extra.size()));
        out.insert(out.end(), format.extra.begin(), format.extra.end());
    }
    return out;
}

Bytes makeRiff(const char (&form)[5], const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    Bytes body(form, form + 4);
    for (const auto& [id, data] : chunks) {
        // Only the first four characters of each id are copied, so an id needs at least four.
        body.insert(body.end(), id.begin(), id.begin() + 4);
        putLe32(body, uint32_t(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        // An odd-sized body gets one zero pad byte that the chunk size does not count; for
        // example, the 5-byte LIST body is followed by a single 0.
        if (data.size() % 2 != 0) {
            body.push_back(0);
        }
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size counts the form type and all the chunks, but not the 8 bytes of "RIFF" and the
    // size field itself.
    putLe32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes makeWave(const WaveFormat& format, const Bytes& data)
{
    return makeRiff("WAVE", {{"fmt ", makeFormatChunk(format)}, {"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"data", data}});
}

Bytes makeBmp(const Picture& picture, bool topDown, bool v5Header)
{
    const uint32_t bytes = uint32_t(picture.bits / 8);
    // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 9 bytes, so the stride is
    // 12.
    const uint32_t stride = (picture.width * bytes + 3) / 4 * 4;
    const uint32_t headerSize = v5Header ? 124 : 40;
    const uint32_t offset = 14 + headerSize;
    Bytes out{'B', 'M'};
    putLe32(out, offset + stride * picture.height);
    putLe32(out, 0);
    putLe32(out, offset);
    putLe32(out, headerSize);
    putLe32(out, picture.width);
    // A negative height marks a top-down bitmap; its two's complement is written as an unsigned
    // field.
    putLe32(out, topDown ? uint32_t(-int32_t(picture.height)) : picture.height);
    putLe16(out, 1);
    putLe16(out, uint32_t(picture.bits));
    putLe32(out, 0); // BI_RGB
    putLe32(out, stride * picture.height);
    putLe32(out, 2835);
    putLe32(out, 2835);
    putLe32(out, 0);
    putLe32(out, 0);
    if (v5Header) {
        // After the 40 bytes of common fields come 16 bytes of masks and then the colour-space
        // tag; the rest of the 124-byte header is zero-filled up to the pixel offset.
        out.resize(out.size() + 16, 0); // masks: unused with BI_RGB
        putLe32(out, 0x73524742);       // 'sRGB'
        out.resize(14 + headerSize, 0);
    }
    for (uint32_t row = 0; row < picture.height; ++row) {
        // Bottom-up files store the last picture row first.
        const uint32_t y = topDown ? row : picture.height - 1 - row;
        const uint8_t* in = picture.pixels.data() + size_t(y) * picture.width * bytes;
        out.insert(out.end(), in, in + picture.width * bytes);
        out.resize(out.size() + (stride - picture.width * bytes), 0xEE);
    }
    return out;
}

Bytes makeTga(const Picture& picture, bool topLeft)
{
    const uint32_t bytes = uint32_t(picture.bits / 8);
    const std::string id = "id";
    // The header gives an id length of 2, no colour map and image type 2 (uncompressed true
    // colour), with the colour map and origin fields zeroed.
    Bytes out{uint8_t(id.size()), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLe16(out, picture.width);
    putLe16(out, picture.height);
    out.push_back(uint8_t(picture.bits));
    // Bit 0x20 selects a top-left origin; 32-bit pictures declare 8 alpha bits.
    out.push_back(uint8_t((topLeft ? 0x20 : 0) | (picture.bits == 32 ? 8 : 0)));
    out.insert(out.end(), id.begin(), id.end());
    for (uint32_t row = 0; row < picture.height; ++row) {
        const uint32_t y = topLeft ? row : picture.height - 1 - row;
        const uint8_t* in = picture.pixels.data() + size_t(y) * picture.width * bytes;
        out.insert(out.end(), in, in + picture.width * bytes);
    }
    return out;
}

Bytes makeGif(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette, const Bytes& indices)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    putLe16(out, width);
    putLe16(out, height);
    // 0xF7 sets the global-table flag, a colour resolution of 7 and a size field of 7, meaning
    // 2^(7+1) = 256 entries.
    out.push_back(0xF7); // global colour table of 256 entries
    out.push_back(0);
    out.push_back(0);
    Bytes table = palette;
    // The palette is padded with zeros to the 768 bytes that the flag declares; a longer palette
    // is cut.
    table.resize(256 * 3, 0);
    out.insert(out.end(), table.begin(), table.end());
    // 0x2C opens the image descriptor: position 0,0, full size, no local table, not interlaced.
    out.push_back(0x2C);
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, width);
    putLe16(out, height);
    out.push_back(0);
    out.push_back(8); // minimum code size

    // Every index is sent as a literal 9-bit code; a clear code before the table would reach 512
    // entries keeps the code width at 9 bits.
    Bytes stream;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    const auto emit = [&](uint32_t code) {
        // Codes are packed least-significant bit first, and each full byte leaves the buffer as
        // soon as 8 bits are ready.
        bitBuffer |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            stream.push_back(uint8_t(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    constexpr uint32_t clearCode = 256;
    constexpr uint32_t endCode = 257;
    uint32_t sinceClear = 0;
    emit(clearCode);
    for (uint8_t index : indices) {
        // The table starts at 258 entries (256 literals plus the clear and end codes); 250
        // literals after a clear bring it to about 508, still under 512.
        if (sinceClear == 250) {
            emit(clearCode);
            sinceClear = 0;
        }
        emit(index);
        ++sinceClear;
    }
    emit(endCode);
    // Flushes the last partial byte; its unused high bits stay zero.
    if (bitCount > 0) {
        stream.push_back(uint8_t(bitBuffer));
    }
    // Splits the stream into sub-blocks of at most 255 bytes, each preceded by its length; for
    // example, 600 bytes become blocks of 255, 255 and 90.
    for (size_t at = 0; at < stream.size(); at += 255) {
        const size_t length = std::min<size_t>(255, stream.size() - at);
        out.push_back(uint8_t(length));
        out.insert(out.end(), stream.begin() + at, stream.begin() + at + length);
    }
    // A zero-length block ends the image data, and 0x3B is the file trailer.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

} // namespace TestMedia
