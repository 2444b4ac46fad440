#include "media/AudioBuffer.h"
#include "media/AviFileParse.h"
#include "media/ImageBuffer.h"
#include "media/VideoDecompressor.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/InputService.h"
#include "plugin/input/MediaFileParse.h"
#include "plugin/input/ReadBuffers.h"
#include "support/AudioReference.h"
#include "support/AviFileWriter.h"
#include "support/TempInstall.h"
#include "support/TestData.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TestMedia::AviChunk;
using TestMedia::AviIndex;
using TestMedia::AviStream;
using TestMedia::Bytes;
using namespace std::string_literals;

constexpr int pictureWidth = 5;
constexpr int pictureHeight = 3;

// Top row first, bytesPerPixel bytes a pixel, different for every frame, row and column.
Bytes makePixels(int frame, int width, int height, int bytesPerPixel)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < bytesPerPixel; ++k) {
                pixels.push_back(uint8_t(frame * 31 + y * 17 + x * 5 + k * 3 + 1));
            }
        }
    }
    return pixels;
}

// DIB rows: RGB bottom-up, YUY2 top-down, each padded to 4 bytes.
Bytes toDib(const Bytes& pixels, int width, int height, int bytesPerPixel, bool bottomUp)
{
    const size_t rowBytes = size_t(width * bytesPerPixel);
    const size_t stride = (rowBytes + 3) / 4 * 4;
    Bytes dib;
    for (int i = 0; i < height; ++i) {
        const int y = bottomUp ? height - 1 - i : i;
        dib.insert(dib.end(), pixels.begin() + long(y * rowBytes), pixels.begin() + long((y + 1) * rowBytes));
        dib.resize(dib.size() + stride - rowBytes, 0);
    }
    return dib;
}

Bytes makeSamples(size_t bytes)
{
    Bytes samples;
    for (size_t i = 0; i < bytes; ++i) {
        samples.push_back(uint8_t(i * 7 + i / 256));
    }
    return samples;
}

class AviReaderTest : public ::testing::Test {
protected:
    std::wstring write(const std::wstring& name, const Bytes& bytes)
    {
        const auto path = install.data() / name;
        TempInstall::write(path, TestMedia::toString(bytes));
        return path.wstring();
    }

    std::shared_ptr<Plugin::AviFileInput> open(const Bytes& bytes)
    {
        return std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(write(L"movie.avi", bytes), 0));
    }

    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
};

// The pixels of a picture in the delivered format, top row first.
Bytes imageBytes(const Media::ImageBuffer& image, int bytesPerPixel)
{
    Bytes out;
    for (uint32_t y = 0; y < image.height; ++y) {
        out.insert(out.end(), image.row(y), image.row(y) + image.width * uint32_t(bytesPerPixel));
    }
    return out;
}

// Stored pixels as a 4-byte picture: B, G, R and x (0 for RGB24, kept for RGB32).
Bytes toFourBytes(const Bytes& pixels, int bytesPerPixel)
{
    Bytes out;
    for (size_t i = 0; i < pixels.size(); i += size_t(bytesPerPixel)) {
        out.insert(out.end(),
                   {pixels[i], pixels[i + 1], pixels[i + 2], bytesPerPixel == 4 ? pixels[i + 3] : uint8_t(0)});
    }
    return out;
}

TEST_F(AviReaderTest, EveryLayoutReadsFrameForFrameAndBlockForBlock)
{
    struct Case {
        const char* title;
        AviIndex index;
        int bits;
        std::string compression;
        int width;
        int format;
    };
    const Case cases[] = {
        {"relative idx1, RGB24", AviIndex::relative, 24, std::string(4, '\0'), 5, 88},
        {"absolute idx1, RGB32", AviIndex::absolute, 32, "DIB ", 5, 87},
        {"no index, YUY2", AviIndex::none, 16, "YUY2", 6, 107},
        {"OpenDML over two RIFF chunks, RGB24", AviIndex::openDml, 24, std::string(4, '\0'), 5, 88},
    };
    constexpr int frames = 7;
    // 8000 Hz stereo 16-bit: 32000 bytes a second, in chunks of 6000.
    const Bytes samples = makeSamples(6000 * frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const int bytesPerPixel = c.bits / 8;
        const bool isYuy2 = c.compression == "YUY2";
        const std::string handler = isYuy2 ? "YUY2" : std::string(4, '\0');
        std::vector<AviStream> streams = {{"vids", handler, 1, 25, frames, 0,
                                           TestMedia::makeBitmapInfo(c.width, pictureHeight, c.bits, c.compression)},
                                          {"auds", std::string(4, '\0'), 4, 32000, uint32_t(samples.size() / 4), 4,
                                           TestMedia::makeFormatChunk({1, 2, 8000, 0, 0, 16, {}})}};
        std::vector<AviChunk> chunks;
        for (int f = 0; f < frames; ++f) {
            const Bytes pixels = makePixels(f, c.width, pictureHeight, bytesPerPixel);
            chunks.push_back({0, "db", toDib(pixels, c.width, pictureHeight, bytesPerPixel, !isYuy2), true});
            chunks.push_back({1, "wb", Bytes(samples.begin() + f * 6000, samples.begin() + (f + 1) * 6000), true});
        }
        const auto file = open(TestMedia::makeAvi(streams, chunks, c.index));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->hasVideo());
        ASSERT_TRUE(file->hasAudio());
        EXPECT_EQ(file->frameNum, frames);
        EXPECT_EQ(file->format, c.format);
        EXPECT_EQ(file->width, c.width);
        EXPECT_EQ(file->height, pictureHeight);
        EXPECT_EQ(file->rate, 25);
        EXPECT_EQ(file->sampleNum, int64_t(samples.size() / 4));
        for (const int f : {3, 0, 6, 1, 2, 5, 4}) {
            const auto image = file->readVideo(f);
            ASSERT_NE(image, nullptr);
            const Bytes pixels = makePixels(f, c.width, pictureHeight, bytesPerPixel);
            EXPECT_EQ(imageBytes(*image, isYuy2 ? 2 : 4), isYuy2 ? pixels : toFourBytes(pixels, bytesPerPixel))
                << "frame " << f;
        }
        for (const int block : {1, 0, 2}) {
            const auto audio = file->readAudio(block);
            ASSERT_NE(audio, nullptr);
            ASSERT_EQ(audio->sampleCount, 8000u);
            for (uint32_t j = 0; j < 8000; j += 997) {
                const size_t at = (size_t(block) * 8000 + j) * 4;
                const float left = at < samples.size() ? float(int16_t(samples[at] | samples[at + 1] << 8)) / 32768 : 0;
                EXPECT_EQ(audio->channel(0)[j], left) << "block " << block << " sample " << j;
            }
        }
    }
}

} // namespace

namespace {

// An RLE8 stream of 4x2 pictures for Wine's built-in decoder. A key frame paints every pixel with
// palette entry f; a delta frame paints only the bottom-left pixel with it; keys every fourth.
constexpr int rleWidth = 4;
constexpr int rleHeight = 2;

bool isRleKey(int frame)
{
    return frame % 4 == 0;
}

Bytes makeRleFrame(int frame)
{
    if (!isRleKey(frame)) {
        return {1, uint8_t(frame), 0, 1};
    }
    Bytes data;
    for (int y = 0; y < rleHeight; ++y) {
        data.insert(data.end(), {uint8_t(rleWidth), uint8_t(frame), 0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

TestMedia::Bytes makeRlePalette()
{
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), {uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), 0});
    }
    return palette;
}

// The B, G, R of each pixel, top row first, frame f shows.
std::vector<std::array<uint8_t, 3>> expectRlePicture(int frame)
{
    const int key = frame / 4 * 4;
    std::vector<std::array<uint8_t, 3>> pixels(rleWidth * rleHeight,
                                               {uint8_t(key * 3), uint8_t(key * 5), uint8_t(key * 7)});
    if (frame != key) {
        pixels[(rleHeight - 1) * rleWidth] = {uint8_t(frame * 3), uint8_t(frame * 5), uint8_t(frame * 7)};
    }
    return pixels;
}

std::vector<std::array<uint8_t, 3>> pictureOf(const Media::ImageBuffer& image)
{
    std::vector<std::array<uint8_t, 3>> pixels;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.row(y) + x * 4;
            pixels.push_back({p[0], p[1], p[2]});
        }
    }
    return pixels;
}

} // namespace

TEST_F(AviReaderTest, ACodecStreamDecodesFromTheLastFrameOrTheNearestKeyFrame)
{
    constexpr int frames = 16;
    constexpr int dropped = 13;
    std::vector<AviChunk> chunks;
    for (int f = 0; f < frames; ++f) {
        chunks.push_back({0, isRleKey(f) ? "db" : "dc", f == dropped ? Bytes{} : makeRleFrame(f), isRleKey(f)});
    }
    const std::vector<AviStream> streams = {
        {"vids", "mrle", 1, 30, frames, 0,
         TestMedia::makeBitmapInfo(rleWidth, rleHeight, 8, "\1\0\0\0"s, makeRlePalette())}};
    const auto file = open(TestMedia::makeAvi(streams, chunks, AviIndex::relative));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->hasVideo());
    EXPECT_FALSE(file->hasAudio());

    struct Read {
        int frame;
        uint64_t decodes;
        int shows;
    };
    const Read reads[] = {
        {9, 2, 9},                                          // from key frame 8
        {10, 1, 10},                                        // each next frame continues
        {11, 1, 11},      {12, 1, 12}, {5, 2, 5},           // back to key frame 4
        {dropped, 2, 12},                                   // from 12; the empty frame repeats 12's picture
        {14, 1, 14},      {-3, 1, 0},  {frames + 5, 4, 15}, // clamped to the last frame, from key frame 12
    };
    for (const Read& read : reads) {
        SCOPED_TRACE("frame " + std::to_string(read.frame));
        const uint64_t before = file->getDecodeCount();
        const auto image = file->readVideo(read.frame);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(file->getDecodeCount() - before, read.decodes);
        EXPECT_EQ(pictureOf(*image), expectRlePicture(read.shows));
    }
}

// Wine's RLE8 decoder gives 32-bit pictures whose fourth byte it leaves 0: they are opaque
// unless the stream's own format names alpha bits.
TEST_F(AviReaderTest, ACodecsThirtyTwoBitPicturesCarryAlphaOnlyWhenTheStreamHasIt)
{
    constexpr int frames = 4;
    struct Case {
        const char* title;
        bool v4AlphaMask;
        DXGI_FORMAT delivered;
    };
    for (const Case& c : {Case{"an RLE8 stream", false, DXGI_FORMAT_B8G8R8X8_UNORM},
                          Case{"an RLE8 stream whose format names alpha bits", true, DXGI_FORMAT_B8G8R8A8_UNORM}}) {
        SCOPED_TRACE(c.title);
        std::vector<AviChunk> chunks;
        for (int f = 0; f < frames; ++f) {
            chunks.push_back({0, isRleKey(f) ? "db" : "dc", makeRleFrame(f), isRleKey(f)});
        }
        Bytes format = TestMedia::makeBitmapInfo(rleWidth, rleHeight, 8, "\1\0\0\0"s, makeRlePalette());
        if (c.v4AlphaMask) {
            // A BITMAPV4HEADER before the palette.
            format[0] = 108;
            format.insert(format.begin() + 40, 68, 0);
            format[52 + 3] = 0xFF; // alpha mask 0xFF000000
        }
        const std::vector<AviStream> streams = {{"vids", "mrle", 1, 30, frames, 0, format}};
        const auto file = open(TestMedia::makeAvi(streams, chunks, AviIndex::relative));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->hasVideo()) << "the codec decodes the stream";
        EXPECT_EQ(file->format, c.delivered);
        for (int f = 0; f < frames; ++f) {
            const auto image = file->readVideo(f);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(int(image->format), int(c.delivered));
            EXPECT_EQ(pictureOf(*image), expectRlePicture(f)) << "frame " << f;
        }
    }
}

namespace {

struct FfmpegDifference {
    // Pixels with a colour channel more than the tolerance apart.
    int differing = 0;
    // The largest difference of a colour channel.
    int worst = 0;
};

// A frame of ours against ffmpeg's decode of the movie: its B, G, R, x rows, frame after frame.
FfmpegDifference differenceFromFfmpeg(const Media::ImageBuffer& image, const TestMedia::Bytes& reference, int frame,
                                      int tolerance)
{
    const int width = int(image.width);
    const int height = int(image.height);
    FfmpegDifference difference;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* ours = image.row(uint32_t(y)) + x * 4;
            const uint8_t* theirs = &reference[size_t(((frame * height + y) * width + x) * 4)];
            int pixelWorst = 0;
            for (int c = 0; c < 3; ++c) {
                pixelWorst = std::max(pixelWorst, std::abs(int(ours[c]) - int(theirs[c])));
            }
            difference.worst = std::max(difference.worst, pixelWorst);
            difference.differing += pixelWorst > tolerance;
        }
    }
    return difference;
}

} // namespace

// An RLE8 movie made at build time (tests/TestData.cmake) from ffmpeg's pictures, decoded by the
// system's codec to 32 bits a pixel: opaque, and each picture as ffmpeg's own decoder gives it.
TEST_F(AviReaderTest, AnRle8MovieIsOpaqueAndDecodesAsFfmpegDecodesIt)
{
    const std::filesystem::path folder = Support::testDataFolder();
    const std::wstring path = (folder / L"rle8.avi").wstring();
    constexpr int width = 64;
    constexpr int height = 48;
    constexpr int frames = 3;

    const Media::AviFileInfo info = Plugin::parseMediaFile(path, Media::parseAviFile);
    Media::VideoDecompressor codec;
    ASSERT_TRUE(codec.open(info.videoFormat, info.codec));
    ASSERT_TRUE(codec.hasCodec()) << "the pictures come from the system's codec";
    EXPECT_EQ(codec.getOutputHeader().biBitCount, 32);
    EXPECT_EQ(codec.getOutputHeader().biCompression, DWORD(BI_RGB));

    std::ifstream referenceFile(folder / L"rle8.bgra", std::ios::binary);
    const Bytes reference{std::istreambuf_iterator<char>(referenceFile), std::istreambuf_iterator<char>()};
    ASSERT_EQ(reference.size(), size_t(width * height * 4 * frames));

    const auto file = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(path, 0));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->hasVideo());
    EXPECT_EQ(file->format, DXGI_FORMAT_B8G8R8X8_UNORM);
    // The last picture first: decoded from the key frame through the deltas.
    for (const int f : {2, 0, 1}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const auto image = file->readVideo(f);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, uint32_t(width));
        ASSERT_EQ(image->height, uint32_t(height));
        EXPECT_EQ(int(image->format), int(DXGI_FORMAT_B8G8R8X8_UNORM));
        EXPECT_EQ(differenceFromFfmpeg(*image, reference, f, 0).differing, 0) << "pixels unlike ffmpeg's";
    }
}

// MS Video 1 and Cinepak movies made at build time by ffmpeg's encoders (tests/TestData.cmake),
// decoded by the system's codecs as ffmpeg's own decoders decode them: upright and each channel
// of every pixel within two levels (one measured: the decoders round apart). Wine's codecs accept
// a YUY2 output and write 16-bit RGB rows into it, bottom row first, which delivered as YUY2
// showed upside down in other colours.
TEST_F(AviReaderTest, MsVideo1AndCinepakMoviesDecodeUprightAsFfmpegDecodesThem)
{
    constexpr int width = 64;
    constexpr int height = 48;
    constexpr int frames = 3;
    constexpr int tolerance = 2;
    const std::filesystem::path folder = Support::testDataFolder();
    for (const wchar_t* name : {L"msvideo1", L"cinepak"}) {
        SCOPED_TRACE(std::filesystem::path(name).string());
        std::ifstream referenceFile(folder / (std::wstring(name) + L".bgra"), std::ios::binary);
        const Bytes reference{std::istreambuf_iterator<char>(referenceFile), std::istreambuf_iterator<char>()};
        ASSERT_EQ(reference.size(), size_t(width * height * 4 * frames));
        const auto file = std::dynamic_pointer_cast<Plugin::AviFileInput>(
            reader.open((folder / (std::wstring(name) + L".avi")).wstring(), 0));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->hasVideo());
        EXPECT_NE(file->format, DXGI_FORMAT_B8G8R8A8_UNORM) << "opaque pictures";
        // The last picture first: decoded from the key frame through the deltas.
        for (const int f : {2, 0, 1}) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const auto image = file->readVideo(f);
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->width, uint32_t(width));
            ASSERT_EQ(image->height, uint32_t(height));
            ASSERT_EQ(int(image->format), int(DXGI_FORMAT_B8G8R8X8_UNORM));
            const FfmpegDifference difference = differenceFromFfmpeg(*image, reference, f, tolerance);
            EXPECT_EQ(difference.differing, 0) << "pixels unlike ffmpeg's, by up to " << difference.worst;
            EXPECT_LE(difference.worst, tolerance);
        }
    }
}

TEST_F(AviReaderTest, AnUncompressedFrameWithoutAWholePictureShowsThePreviousOneOrBlack)
{
    const int bytes = 3;
    std::vector<AviChunk> chunks;
    for (int f = 0; f < 5; ++f) {
        Bytes dib = toDib(makePixels(f, pictureWidth, pictureHeight, bytes), pictureWidth, pictureHeight, bytes, true);
        if (f == 0 || f == 3) {
            dib.resize(f == 0 ? 0 : dib.size() - 1);
        }
        chunks.push_back({0, "db", dib, true});
    }
    const std::vector<AviStream> streams = {
        {"vids", std::string(4, '\0'), 1, 25, 5, 0,
         TestMedia::makeBitmapInfo(pictureWidth, pictureHeight, 24, std::string(4, '\0'))}};
    const auto file = open(TestMedia::makeAvi(streams, chunks, AviIndex::absolute));
    ASSERT_NE(file, nullptr);
    const Bytes black(pictureWidth * pictureHeight * 4, 0);
    EXPECT_EQ(imageBytes(*file->readVideo(0), 4), black);
    EXPECT_EQ(imageBytes(*file->readVideo(3), 4),
              toFourBytes(makePixels(2, pictureWidth, pictureHeight, bytes), bytes));
    EXPECT_EQ(imageBytes(*file->readVideo(4), 4),
              toFourBytes(makePixels(4, pictureWidth, pictureHeight, bytes), bytes));
}

TEST_F(AviReaderTest, ThirtyTwoBitPicturesCarryAlphaOnlyWhenTheFileUsesIt)
{
    const int frames = 6;
    struct Case {
        const char* title;
        int alphaFrame;   // the frame whose pixels carry alpha; -1: none
        bool v4AlphaMask; // the format is a BITMAPV4HEADER naming alpha bits
        DXGI_FORMAT delivered;
    };
    const Case cases[] = {
        {"a fourth byte of 0 throughout (BGR0)", -1, false, DXGI_FORMAT_B8G8R8X8_UNORM},
        {"alpha in the first picture", 0, false, DXGI_FORMAT_B8G8R8A8_UNORM},
        {"alpha in the third picture", 2, false, DXGI_FORMAT_B8G8R8A8_UNORM},
        {"alpha only past the first pictures", 5, false, DXGI_FORMAT_B8G8R8X8_UNORM},
        {"a format naming alpha bits, alpha 0 throughout", -1, true, DXGI_FORMAT_B8G8R8A8_UNORM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<Bytes> pictures;
        std::vector<AviChunk> chunks;
        for (int f = 0; f < frames; ++f) {
            Bytes pixels = makePixels(f, pictureWidth, pictureHeight, 4);
            for (size_t i = 3; i < pixels.size(); i += 4) {
                pixels[i] = f == c.alphaFrame && i == 7 ? 0x80 : 0;
            }
            pictures.push_back(pixels);
            chunks.push_back({0, "db", toDib(pixels, pictureWidth, pictureHeight, 4, true), true});
        }
        Bytes format = TestMedia::makeBitmapInfo(pictureWidth, pictureHeight, 32, std::string(4, '\0'));
        if (c.v4AlphaMask) {
            format[0] = 108;
            format.resize(108, 0);
            format[52 + 3] = 0xFF; // alpha mask 0xFF000000
        }
        const std::vector<AviStream> streams = {{"vids", std::string(4, '\0'), 1, 25, frames, 0, format}};
        const auto file = open(TestMedia::makeAvi(streams, chunks, AviIndex::relative));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->format, c.delivered);
        for (int f = 0; f < frames; ++f) {
            const auto image = file->readVideo(f);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(int(image->format), int(c.delivered));
            EXPECT_EQ(imageBytes(*image, 4), pictures[size_t(f)]) << "frame " << f;
        }
    }
}

// Reads the 32-bit files ffmpeg, an independent writer, made on the build machine (see
// check-avi-alpha-ffmpeg.sh): red pictures, once with a fourth byte of 0 as BGR0 writers store
// them, once with alpha 0x7F. Does nothing when run alone.
TEST_F(AviReaderTest, FfmpegThirtyTwoBitFilesAreOpaqueUnlessTheyCarryAlpha)
{
    const char* folder = std::getenv("SORVEL_AVI_ALPHA_DIR");
    if (folder == nullptr) {
        GTEST_SKIP() << "run by check-avi-alpha-ffmpeg";
    }
    const std::filesystem::path source = std::filesystem::path("Z:" + std::string(folder));
    struct Case {
        const char* name;
        DXGI_FORMAT delivered;
        uint8_t fourth;
    };
    for (const Case& c :
         {Case{"bgr0.avi", DXGI_FORMAT_B8G8R8X8_UNORM, 0}, Case{"bgra.avi", DXGI_FORMAT_B8G8R8A8_UNORM, 0x7F}}) {
        SCOPED_TRACE(c.name);
        const auto file = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open((source / c.name).wstring(), 0));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->format, c.delivered);
        const auto image = file->readVideo(1);
        ASSERT_NE(image, nullptr);
        const Bytes pixels = imageBytes(*image, 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            ASSERT_EQ(Bytes(pixels.begin() + long(i), pixels.begin() + long(i) + 4), (Bytes{0, 0, 255, c.fourth}))
                << "pixel " << i / 4;
        }
    }
}

TEST_F(AviReaderTest, ImaAdpcmSoundDecodesThroughTheCodecInOrderAndAfterJumps)
{
    // Mono IMA ADPCM, 11025 Hz, 224-byte blocks of 441 samples: 25 blocks a second, in chunks of
    // 7 blocks, so that a second ends inside a chunk.
    const TestMedia::WaveFormat format{0x11, 1, 11025, 5600, 224, 4, {0xB9, 0x01}};
    Bytes data = makeSamples(224 * 84);
    for (size_t block = 0; block < data.size(); block += 224) {
        data[block + 2] = uint8_t(data[block + 2] % 89);
        data[block + 3] = 0;
    }
    std::vector<AviChunk> chunks;
    for (size_t at = 0; at < data.size(); at += 224 * 7) {
        chunks.push_back({0, "wb", Bytes(data.begin() + long(at), data.begin() + long(at + 224 * 7)), true});
    }
    const std::vector<AviStream> streams = {{"auds", std::string(4, '\0'), 224, 5600, uint32_t(data.size() / 224), 224,
                                             TestMedia::makeFormatChunk(format)}};
    const auto file = open(TestMedia::makeAvi(streams, chunks, AviIndex::openDml));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->hasAudio());
    EXPECT_FALSE(file->hasVideo());
    EXPECT_EQ(file->sampleRate, 11025);
    EXPECT_EQ(file->bitsPerSample, 16);
    const TestMedia::Channels expected = TestMedia::decodeIma(data, 224, 1);
    // In order (the codec stream continues), a jump back, one past the end.
    for (const int block : {0, 1, 2, 1, 3, 4}) {
        const auto audio = file->readAudio(block);
        ASSERT_EQ(audio->sampleCount, 11025u);
        int mismatches = 0;
        for (uint32_t j = 0; j < audio->sampleCount; ++j) {
            const size_t at = size_t(block) * 11025 + j;
            const float wanted = at < expected[0].size() ? expected[0][at] : 0.0f;
            if (audio->channel(0)[j] != wanted && mismatches++ < 3) {
                ADD_FAILURE() << "block " << block << " sample " << j << ": " << audio->channel(0)[j]
                              << " != " << wanted;
            }
        }
        EXPECT_EQ(mismatches, 0) << "block " << block;
    }
}

TEST(AviAudioPositionTest, FractionalBlockRatesAndHugeBlocksKeepTheirPosition)
{
    struct Case {
        int64_t block;
        uint32_t rate;
        uint32_t scale;
        uint32_t blockAlign;
        uint64_t position;
    };
    const Case cases[] = {
        {10, 5589, 256, 256, 55808}, // 21.8 blocks a second: not 21 x 256 x 10 = 53760
        {3, 5589, 256, 256, 16640},  // 16767 rounded down to a block
        {2, 48000, 1, 4, 384000},    // plain 16-bit stereo
        {-1, 48000, 1, 4, 0},
        // 2^31 x 2^32 x 2^16 does not fit 64 bits: the position saturates past every file.
        {2147483647, 0xFFFFFFFF, 1, 65535, UINT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Media::aviAudioBlockPosition(c.block, c.rate, c.scale, c.blockAlign), c.position)
            << c.block << " " << c.rate;
    }
}
