#include "cache/ReadBuffers.h"
#include "media/AudioBuffer.h"
#include "media/AviFileParse.h"
#include "media/ImageBuffer.h"
#include "plugin/AviFileReader.h"
#include "plugin/InputService.h"
#include "support/AviFileWriter.h"
#include "support/TempInstall.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using TestMedia::AviChunk;
using TestMedia::AviIndex;
using TestMedia::AviStream;
using TestMedia::Bytes;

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
