/*
 * Checks the wave, BMP and TGA parsers and the RIFF chunk walker on byte buffers built by test
 * helpers, some then altered by overwriting a little-endian field or cutting the buffer short.
 * verdict reduces every parser result to one string, so each case table compares a single value.
 * One test covers corrupt headers, one requires every strict prefix of a valid file to be refused,
 * one follows the chunk walk's cursor, and one checks the row flip and alpha fix-ups.
 */
#include "media/BitmapFileParse.h"
#include "media/RiffFile.h"
#include "media/WaveFileParse.h"
#include "support/MediaFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestMedia::Bytes;

// Chooses which parser verdict runs; BMP and TGA share the picture result type.
enum class Parser { wave, bmp, tga };

// What the parser says of the bytes: its error or refusal, "" when it takes them.
std::string verdict(Parser parser, const Bytes& bytes)
{
    Media::MemoryByteSource source(bytes.data(), bytes.size());
    if (parser == Parser::wave) {
        const Media::WaveFileInfo info = Media::parseWaveFile(source);
        if (info.error != nullptr) {
            return info.error;
        }
        // Precedence for waves: an error wins, then a notice, then "no audio" when the file is
        // accepted but has no audio, as in the zero-bits case below.
        return info.notice != nullptr ? info.notice : info.hasAudio ? "" : "no audio";
    }
    const Media::StoredPicture picture =
        parser == Parser::bmp ? Media::parseBmpFile(source) : Media::parseTgaFile(source);
    return picture.refusal != nullptr ? picture.refusal : "";
}

// The buffer is taken by value, so each case alters its own copy and the shared base file stays
// intact; e.g. value 3 at offset 4 writes 03 00 00 00 into bytes 4 to 7. The offset is not
// checked, so bytes at + 3 must exist.
Bytes withLe32(Bytes bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = uint8_t(value >> (8 * i));
    }
    return bytes;
}

TestMedia::Picture picture(uint32_t width, uint32_t height, int bits)
{
    // Fills width * height * bits / 8 bytes, e.g. 3 x 2 at 24 bits gives 18 bytes of 0x33; the
    // size_t cast keeps the product out of 32-bit arithmetic.
    return {width, height, bits, Bytes(size_t(width) * height * bits / 8, 0x33)};
}

TEST(MediaFileParseTest, HostileHeadersGiveTheirErrorBeforeAnyRead)
{
    // The same zeroes as the "no audio" case below, which differs only by zero bits, so here
    // sixteen bits alone let the file parse.
    const TestMedia::WaveFormat pcm{1, 2, 8000, 0, 0, 16, {}};
    const Bytes wave = TestMedia::makeWave(pcm, Bytes(64, 1));
    const Bytes bmp = TestMedia::makeBmp(picture(3, 2, 24));
    const Bytes tga = TestMedia::makeTga(picture(3, 2, 24), false);
    struct Case {
        const char* title;
        Parser parser;
        Bytes bytes;
        std::string expected;
    };
    // Offsets follow the file layouts: RIFF size at 4, first sub-chunk size at 16 after the
    // 12-byte RIFF header and 4-byte id, BMP width at 18, height at 22, compression at 30.
    const Case cases[] = {
        {"a valid wave", Parser::wave, wave, ""},
        {"a chunk size of 4 GiB - 1 inside the RIFF", Parser::wave, withLe32(wave, 16, 0xFFFFFFFF),
         "chunk exceeds its parent."},
        {"a RIFF size of 4 GiB - 1", Parser::wave, withLe32(wave, 4, 0xFFFFFFFF), "RIFF chunk exceeds the file."},
        {"a RIFF size below its form type", Parser::wave, withLe32(wave, 4, 3), "invalid RIFF file."},
        {"trailing bytes shorter than a chunk header are padding", Parser::wave,
         [&] {
             // Three trailing bytes are fewer than an 8-byte chunk header, so the walker must take
             // them as padding, not as a cut chunk.
             Bytes padded = wave;
             padded.insert(padded.end(), {0, 0, 0});
             // The RIFF size covers everything after its own id and size field, hence size - 8, so
             // the padding lies inside the RIFF.
             return withLe32(padded, 4, uint32_t(padded.size() - 8));
         }(),
         ""},
        {"a zero alignment and byte rate with zero bits: no audio", Parser::wave,
         TestMedia::makeWave({1, 2, 8000, 0, 0, 0, {}}, Bytes(64, 1)), "no audio"},
        {"IEEE float samples in blocks other than a frame", Parser::wave,
         TestMedia::makeWave({3, 2, 8000, 0, 6, 32, {}}, Bytes(64, 1)), "invalid block alignment."},
        {"MS ADPCM of no samples a block", Parser::wave,
         TestMedia::makeWave({2, 1, 11025, 5600, 224, 4, {0, 0}}, Bytes(224, 7)), "invalid samples per block."},
        {"IMA ADPCM of no samples a block", Parser::wave,
         TestMedia::makeWave({0x11, 1, 11025, 5600, 224, 4, {0, 0}}, Bytes(224, 7)), "invalid samples per block."},
        {"GSM 6.10 of no samples a block", Parser::wave,
         TestMedia::makeWave({0x31, 1, 8000, 1625, 65, 0, {0, 0}}, Bytes(65, 7)), "invalid samples per block."},
        {"another codec's extra bytes are no count of samples", Parser::wave,
         TestMedia::makeWave({0x55, 1, 11025, 5600, 224, 4, {0, 0}}, Bytes(224, 7)), ""},
        {"a valid bmp", Parser::bmp, bmp, ""},
        {"a bmp of width 0", Parser::bmp, withLe32(bmp, 18, 0), "image size not supported."},
        {"a bmp of negative width", Parser::bmp, withLe32(bmp, 18, 0xFFFFFFFD), "image size not supported."},
        {"a bmp of height INT_MIN", Parser::bmp, withLe32(bmp, 22, 0x80000000), "image size not supported."},
        {"a bmp of 32768 x 32768 (4 GiB of pixels)", Parser::bmp, withLe32(withLe32(bmp, 18, 32768), 22, 32768),
         "image size not supported."},
        {"a bmp whose rows reach past the file", Parser::bmp, withLe32(bmp, 22, 3),
         "pixel data past the end of the file."},
        {"a bmp with RLE", Parser::bmp, withLe32(bmp, 30, 1), "not an uncompressed 24 or 32-bit bitmap."},
        {"a bmp header cut short", Parser::bmp, Bytes(bmp.begin(), bmp.begin() + 53), "file too short."},
        {"a valid tga", Parser::tga, tga, ""},
        {"a tga of height 0", Parser::tga,
         [&] {
             Bytes b = tga;
             // TGA height is the little-endian 16-bit field in bytes 14 and 15.
             b[14] = b[15] = 0;
             return b;
         }(),
         "image size not supported."},
        {"a tga stored right to left", Parser::tga,
         [&] {
             Bytes b = tga;
             // Bit 4 of the image descriptor marks pixels stored right to left.
             b[17] |= 0x10;
             return b;
         }(),
         "not an uncompressed 24 or 32-bit true-colour picture."},
        {"a tga of 16 bits", Parser::tga,
         [&] {
             Bytes b = tga;
             // Byte 16 is the pixel depth.
             b[16] = 16;
             return b;
         }(),
         "not an uncompressed 24 or 32-bit true-colour picture."},
        {"a tga ID past the pixels", Parser::tga,
         [&] {
             Bytes b = tga;
             // An ID field of 255 bytes moves the start of the 18 pixel bytes past the end of the
             // small file.
             b[0] = 255;
             return b;
         }(),
         "pixel data past the end of the file."},
    };
    for (const Case& c : cases) {
        // The title is streamed so a failure names its case.
        EXPECT_EQ(verdict(c.parser, c.bytes), c.expected) << c.title;
    }
}

TEST(MediaFileParseTest, EveryCutOfAValidFileIsRefused)
{
    const std::pair<Parser, Bytes> files[] = {
        {Parser::wave, TestMedia::makeWave({0x11, 1, 11025, 5600, 224, 4, {0xB9, 0x01}}, Bytes(224, 7))},
        {Parser::bmp, TestMedia::makeBmp(picture(5, 3, 32), true)},
        {Parser::tga, TestMedia::makeTga(picture(5, 3, 24), true)},
    };
    for (const auto& [parser, bytes] : files) {
        // The whole file must pass first, or the refusal of its prefixes would prove nothing.
        ASSERT_EQ(verdict(parser, bytes), "");
        // Lengths 0 up to size - 1: every strict prefix, the empty one included.
        for (size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_NE(verdict(parser, Bytes(bytes.begin(), bytes.begin() + length)), "") << length;
        }
    }
}

TEST(MediaFileParseTest, TheChunkWalkFindsListsByTypeAndSkipsPadding)
{
    const Bytes riff = TestMedia::makeRiff(
        "AVI ", {{"odd ", Bytes(3, 1)}, {"LIST", {'h', 'd', 'r', 'l', 1, 2}}, {"data", Bytes(5, 2)}, {"data", {}}});
    Media::MemoryByteSource source(riff.data(), riff.size());
    Media::RiffFile file(source);
    Media::RiffFile::Chunk top;
    ASSERT_EQ(file.getRiffChunk(Media::riffCode('A', 'V', 'I', ' '), top), Media::RiffFile::Result::found);
    Media::RiffFile::Chunk chunk;
    ASSERT_EQ(file.findChunk(Media::riffCode('h', 'd', 'r', 'l'), chunk, top), Media::RiffFile::Result::found);
    // 36 = 12 for the RIFF header, 12 for "odd " (8 header, 3 data, 1 pad to even), 8 for the LIST
    // header and 4 for its list type "hdrl"; the LIST is found by that type.
    EXPECT_EQ(chunk.start, 12u + 12 + 8 + 4);
    // The LIST's 6 data bytes less its 4-byte type leave 2.
    EXPECT_EQ(chunk.size, 2u);
    // The parent's cursor stays after the found chunk: the next calls find the later ones.
    ASSERT_EQ(file.findChunk(Media::riffCode('d', 'a', 't', 'a'), chunk, top), Media::RiffFile::Result::found);
    EXPECT_EQ(chunk.size, 5u);
    ASSERT_EQ(file.findChunk(Media::riffCode('d', 'a', 't', 'a'), chunk, top), Media::RiffFile::Result::found);
    EXPECT_EQ(chunk.size, 0u);
    // The cursor now sits past the last chunk, so no third data chunk exists.
    EXPECT_EQ(file.findChunk(Media::riffCode('d', 'a', 't', 'a'), chunk, top), Media::RiffFile::Result::notFound);
    // The form type is "AVI ", so asking for "WAVE" finds nothing.
    EXPECT_EQ(file.getRiffChunk(Media::riffCode('W', 'A', 'V', 'E'), top), Media::RiffFile::Result::notFound);
}

TEST(MediaFileParseTest, RowFixUps)
{
    Bytes rows{1, 1, 2, 2, 3, 3};
    // Two bytes a row and three rows; the rows swap end for end.
    Media::flipRows(rows.data(), 2, 3);
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));

    Bytes clear{9, 9, 9, 0, 8, 8, 8, 0};
    // Every alpha is zero, so all are set to 255 and the call reports it.
    EXPECT_TRUE(Media::makeOpaqueWhenAlphaIsZero(clear.data(), 8, 2, 1));
    EXPECT_EQ(clear, (Bytes{9, 9, 9, 255, 8, 8, 8, 255}));
    Bytes someAlpha{9, 9, 9, 0, 8, 8, 8, 1};
    // One nonzero alpha leaves the pixels untouched and returns false.
    EXPECT_FALSE(Media::makeOpaqueWhenAlphaIsZero(someAlpha.data(), 8, 2, 1));
    EXPECT_EQ(someAlpha[3], 0);
}

} // namespace
