/*
 * Tests how the AVI parser and reader handle damaged files. Each test starts from a small valid
 * AVI with three 5x3 RGB24 frames interleaved with 16-bit stereo audio chunks. It then corrupts
 * fields found by searching for four-character codes and patched as little-endian words. Parse
 * tests check the exact error, which streams survive, and that index entry counts stay bounded by
 * the bytes present. Read tests write the bytes to a temporary file and open it through
 * AviFileReader, which must refuse the file or fail only the frame or block an entry points
 * outside the file.
 */
#include "media/AudioBuffer.h"
#include "media/AviFileParse.h"
#include "media/ImageBuffer.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "support/AviFileWriter.h"
#include "support/TempInstall.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using TestMedia::AviChunk;
using TestMedia::AviIndex;
using TestMedia::AviStream;
using TestMedia::Bytes;

// Each built file holds this many video chunks and as many audio chunks.
constexpr int frames = 3;

std::vector<AviStream> makeStreams()
{
    // The format chunk describes 2 channels at 8000 Hz and 16 bits, so a sample is 4 bytes. Stream
    // sample size 4 with rate 32000 over scale 4 gives 8000 samples a second. The video runs at 25
    // frames a second over scale 1.
    return {{"vids", std::string(4, '\0'), 1, 25, frames, 0, TestMedia::makeBitmapInfo(5, 3, 24, std::string(4, '\0'))},
            {"auds", std::string(4, '\0'), 4, 32000, 300, 4, TestMedia::makeFormatChunk({1, 2, 8000, 0, 0, 16, {}})}};
}

std::vector<AviChunk> makeChunks()
{
    std::vector<AviChunk> chunks;
    for (int f = 0; f < frames; ++f) {
        // A 5-pixel RGB24 row is 15 bytes, padded to 16, so 3 rows make 48 bytes. The fill byte f
        // * 40 + 1 differs for each frame.
        chunks.push_back({0, "db", Bytes(48, uint8_t(f * 40 + 1)), true});
        // 400 bytes are 100 four-byte samples, and three chunks give the 300 samples the audio
        // header declares.
        chunks.push_back({1, "wb", Bytes(400, uint8_t(f + 7)), true});
    }
    return chunks;
}

// Only the index layout varies between the files built here.
Bytes makeFile(AviIndex index)
{
    return TestMedia::makeAvi(makeStreams(), makeChunks(), index);
}

// Offset of the n-th occurrence of the four characters.
size_t findCode(const Bytes& bytes, const char* code, int n = 0)
{
    // Every offset is tried, including unaligned ones, as long as four bytes remain.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        // n counts down on each match, so n = 1 skips the first occurrence. For example, the
        // second "strh" is the audio stream's header.
        if (std::memcmp(bytes.data() + i, code, 4) == 0 && n-- == 0) {
            return i;
        }
    }
    // The failure is recorded and 0 is returned, so the caller patches the file's start instead of
    // indexing out of range.
    ADD_FAILURE() << "no " << code;
    return 0;
}

void setLe32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        // The lowest byte goes first, so 0x7FFFFFF0 is stored as F0 FF FF 7F. The caller must
        // leave four bytes at at.
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

Media::AviFileInfo parse(const Bytes& bytes)
{
    // The parse reads straight from memory, with no file involved.
    Media::MemoryByteSource source(bytes.data(), bytes.size());
    return Media::parseAviFile(source);
}

TEST(AviParseTest, EachHostileHeaderGivesItsErrorOrDropsItsStream)
{
    struct Case {
        const char* title;
        std::function<Bytes()> make;
        // When error is null, the parse must succeed; video and audio give the streams expected to
        // survive.
        const char* error; // nullptr: parses
        bool video;
        bool audio;
    };
    // The bytes are built only when the case runs, so each case patches a fresh copy.
    const auto edit = [](AviIndex index, std::function<void(Bytes&)> change) {
        return [index, change] {
            Bytes bytes = makeFile(index);
            change(bytes);
            return bytes;
        };
    };
    // Stream descriptions are changed before the file is written, not patched in its bytes.
    const auto withStreams = [](std::function<void(std::vector<AviStream>&)> change) {
        return [change] {
            std::vector<AviStream> streams = makeStreams();
            change(streams);
            return TestMedia::makeAvi(streams, makeChunks(), AviIndex::relative);
        };
    };
    // Stream header fields: scale at 20, rate at 24 of the "strh" body.
    const auto strh = [](const Bytes& bytes, int stream) { return findCode(bytes, "strh", stream) + 8; };
    // Damage to RIFF, hdrl, movi or list sizes refuses the whole file with no streams. A bad rate,
    // scale, sample size or format drops only its own stream.
    const Case cases[] = {
        {"the intact file", edit(AviIndex::relative, [](Bytes&) {}), nullptr, true, true},
        {"no RIFF", edit(AviIndex::relative, [](Bytes& b) { b[0] = 'X'; }), "invalid RIFF file.", false, false},
        {"another form", edit(AviIndex::relative, [](Bytes& b) { std::memcpy(&b[8], "WAVE", 4); }),
         "AVI chunk not found.", false, false},
        {"RIFF larger than the file", edit(AviIndex::relative, [](Bytes& b) { setLe32(b, 4, 0xFFFFFFF0); }),
         "RIFF chunk exceeds the file.", false, false},
        {"no hdrl", edit(AviIndex::relative, [](Bytes& b) { b[findCode(b, "hdrl") + 3] = 'X'; }),
         "hdrl chunk not found.", false, false},
        {"no movi", edit(AviIndex::relative, [](Bytes& b) { b[findCode(b, "movi") + 3] = 'X'; }),
         "movi chunk not found.", false, false},
        {"strl larger than hdrl",
         edit(AviIndex::relative, [](Bytes& b) { setLe32(b, findCode(b, "strl") - 4, 1u << 31); }),
         "chunk exceeds its parent.", false, false},
        {"video rate 0", edit(AviIndex::relative, [&](Bytes& b) { setLe32(b, strh(b, 0) + 24, 0); }), nullptr, false,
         true},
        {"video scale 0", edit(AviIndex::relative, [&](Bytes& b) { setLe32(b, strh(b, 0) + 20, 0); }), nullptr, false,
         true},
        {"video rate 2^31", edit(AviIndex::relative, [&](Bytes& b) { setLe32(b, strh(b, 0) + 24, 1u << 31); }), nullptr,
         false, true},
        {"audio scale 0", edit(AviIndex::relative, [&](Bytes& b) { setLe32(b, strh(b, 1) + 20, 0); }), nullptr, true,
         false},
        {"audio sample size 0", edit(AviIndex::relative, [&](Bytes& b) { setLe32(b, strh(b, 1) + 44, 0); }), nullptr,
         true, false},
        {"a sound stream without chunks: the video alone",
         [] {
             // Only stream 1's chunks are removed, so the audio header remains with nothing to
             // play.
             std::vector<AviChunk> chunks = makeChunks();
             std::erase_if(chunks, [](const AviChunk& c) { return c.stream == 1; });
             return TestMedia::makeAvi(makeStreams(), chunks, AviIndex::relative);
         },
         nullptr, true, false},
        {"short video format", withStreams([](auto& s) { s[0].format.resize(39); }), nullptr, false, true},
        {"short audio format", withStreams([](auto& s) { s[1].format.resize(15); }), nullptr, true, false},
        {"format of 64 KiB", withStreams([](auto& s) { s[0].format.resize(0x10000); }), nullptr, false, true},
        {"width 0",
         withStreams([](auto& s) { s[0].format = TestMedia::makeBitmapInfo(0, 3, 24, std::string(4, '\0')); }), nullptr,
         false, true},
        {"height INT_MIN",
         withStreams([](auto& s) { s[0].format = TestMedia::makeBitmapInfo(5, INT32_MIN, 24, std::string(4, '\0')); }),
         nullptr, false, true},
        {"width past the image limit",
         withStreams([](auto& s) { s[0].format = TestMedia::makeBitmapInfo(40000, 3, 24, std::string(4, '\0')); }),
         nullptr, false, true},
        {"no channels", withStreams([](auto& s) {
             // This format has zero channels, while the block align and byte rate are set to 4.
             s[1].format = TestMedia::makeFormatChunk({1, 0, 8000, 4, 4, 16, {}});
         }),
         nullptr, true, false},
        {"sample rate 2^31 - 1", withStreams([](auto& s) {
             // The sample rate is the largest positive 32-bit value.
             s[1].format = TestMedia::makeFormatChunk({1, 2, 0x7FFFFFFF, 4, 4, 16, {}});
         }),
         nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Media::AviFileInfo info = parse(c.make());
        if (c.error == nullptr) {
            // On failure, the unexpected error message is printed.
            EXPECT_EQ(info.error, nullptr) << info.error;
        } else {
            // ASSERT ends the whole test, so later cases in the table do not run after this fails.
            ASSERT_NE(info.error, nullptr);
            EXPECT_STREQ(info.error, c.error);
        }
        EXPECT_EQ(info.hasVideo, c.video);
        EXPECT_EQ(info.hasAudio, c.audio);
    }
}

TEST(AviParseTest, IndexCountsAreBoundedByTheirChunksAndRepeatsAreReadOnce)
{
    // A super index claiming a thousand entries in a chunk of two, both naming the first
    // standard index.
    Bytes repeated = makeFile(AviIndex::openDml);
    // The size field is skipped to reach the super index body, whose entry count is at +4. Entries
    // start at +24 and are 16 bytes each.
    const size_t indx = findCode(repeated, "indx") + 8;
    setLe32(repeated, indx + 4, 1000);
    // The first entry's 8-byte offset is copied into the second entry, so both point at the first
    // standard index.
    std::copy_n(repeated.begin() + long(indx + 24), 8, repeated.begin() + long(indx + 40));
    Media::AviFileInfo info = parse(repeated);
    ASSERT_EQ(info.error, nullptr);
    // The first RIFF's movi holds video, audio, video, so its standard index lists two video
    // chunks.
    EXPECT_EQ(info.video.size(), 2u); // the first standard index, once

    // A standard index claiming four billion entries.
    Bytes huge = makeFile(AviIndex::openDml);
    // The count field at +4 of the first standard index's body is set to 0xFFFFFFFF.
    setLe32(huge, findCode(huge, "ix00") + 8 + 4, 0xFFFFFFFF);
    info = parse(huge);
    ASSERT_EQ(info.error, nullptr);
    // An entry takes at least 8 bytes, so the file's size bounds how many entries can be real.
    EXPECT_LE(info.video.size() + info.audio.size(), huge.size() / 8);

    // An idx1 whose chunk is all there is: its entries come from its size, not a count.
    Bytes classic = makeFile(AviIndex::relative);
    // With 16-byte entries, an idx1 body of 96 bytes yields six entries: three video and three
    // audio.
    info = parse(classic);
    EXPECT_EQ(info.video.size(), size_t(frames));
    EXPECT_EQ(info.audio.size(), size_t(frames));
}

TEST(AviParseTest, WithoutTheOdmlListTheSuperIndexesAreIgnoredAndMoviIsWalked)
{
    // The last argument leaves out the odml list while keeping the OpenDML super and standard
    // indexes.
    const Bytes bytes = TestMedia::makeAvi(makeStreams(), makeChunks(), AviIndex::openDml, false);
    const Media::AviFileInfo info = parse(bytes);
    ASSERT_EQ(info.error, nullptr);
    EXPECT_FALSE(info.openDml);
    // Only the first RIFF chunk's movi is walked: video, audio, video.
    EXPECT_EQ(info.video.size(), 2u);
    EXPECT_EQ(info.audio.size(), 1u);
}

TEST(AviParseTest, EveryTruncationParsesWithoutReadingPastTheEnd)
{
    // Every index layout the writer supports is cut.
    for (const AviIndex index : {AviIndex::relative, AviIndex::absolute, AviIndex::none, AviIndex::openDml}) {
        const Bytes whole = makeFile(index);
        // Every prefix shorter than the whole file is tried, starting with the empty one.
        for (size_t length = 0; length < whole.size(); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + long(length));
            const Media::AviFileInfo info = parse(cut);
            // Cut inside the first RIFF chunk, its size no longer fits and the file is refused;
            // an OpenDML file cut in a later one keeps what its indexes find.
            if (length < whole.size() && index != AviIndex::openDml) {
                ASSERT_NE(info.error, nullptr) << length;
            }
            // No cut may yield more entries than its bytes could hold at 8 bytes each.
            EXPECT_LE(info.video.size() + info.audio.size(), length / 8);
        }
    }
}

class AviHostileReadTest : public ::testing::Test {
protected:
    std::shared_ptr<Plugin::InputFile> open(const Bytes& bytes)
    {
        const auto path = install.data() / L"hostile.avi";
        TempInstall::write(path, TestMedia::toString(bytes));
        // The reader returns null when it refuses the file.
        return reader.open(path.wstring(), 0);
    }

    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
};

TEST_F(AviHostileReadTest, EntriesOutsideTheFileMakeThatFrameOrBlockAnErrorOnly)
{
    Bytes bytes = makeFile(AviIndex::relative);
    // Each idx1 entry takes 16 bytes, with the offset at +8 and the size at +12. Entry n starts at
    // idx1 + 16n, so +32 + 12 is entry 2's size and +16 + 8 is entry 1's offset.
    const size_t idx1 = findCode(bytes, "idx1") + 8;
    // Entry 0: frame 0 far past the end; entry 2: frame 1 with a size of 4 GiB - 1, of which
    // only the picture is read; entry 1: the first audio chunk past the end.
    setLe32(bytes, idx1 + 8, 0x7FFFFFF0);
    setLe32(bytes, idx1 + 32 + 12, 0xFFFFFFFF);
    setLe32(bytes, idx1 + 16 + 8, 0x7FFFFFF0);
    const auto file = open(bytes);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->hasVideo());
    ASSERT_TRUE(file->hasAudio());
    // Frame 0 must throw with the outside-the-file message rather than return a picture.
    try {
        file->readVideo(0);
        ADD_FAILURE() << "frame 0 read";
    } catch (const System::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("frame outside the file."), std::string::npos) << error.what();
    }
    // Frames 1 and 2 still read despite their neighbours' bad entries.
    EXPECT_NE(file->readVideo(1), nullptr);
    EXPECT_NE(file->readVideo(2), nullptr);
    // Audio block 0 covers the first second, which includes the first audio chunk whose offset was
    // moved past the end.
    EXPECT_THROW(file->readAudio(0), System::Exception);
}

TEST_F(AviHostileReadTest, CutFilesAreRefusedOrReadWhatTheyHold)
{
    for (const AviIndex index : {AviIndex::relative, AviIndex::openDml}) {
        const Bytes whole = makeFile(index);
        // The second RIFF header starts 8 bytes before its AVIX form type. For a classic file,
        // every cut lies in the first RIFF and is refused.
        const size_t secondRiff = index == AviIndex::openDml ? findCode(whole, "AVIX") - 8 : whole.size();
        // Every seventh length is tried.
        for (size_t length = 0; length < whole.size(); length += 7) {
            SCOPED_TRACE(length);
            const auto file = open(Bytes(whole.begin(), whole.begin() + long(length)));
            if (length < secondRiff) {
                EXPECT_EQ(file, nullptr);
                continue;
            }
            ASSERT_NE(file, nullptr);
            // What the indexes place past the end is an error of that frame or block alone.
            for (int n = 0; n < frames; ++n) {
                for (const std::function<void()>& read :
                     std::vector<std::function<void()>>{[&] { file->readVideo(n); }, [&] { file->readAudio(n); }}) {
                    try {
                        // Each read may either succeed or throw System::Exception; nothing else is
                        // allowed.
                        read();
                    } catch (const System::Exception&) {
                    }
                }
            }
        }
    }
}

} // namespace
