/*
 * Writes small BMP, TGA, PNG, GIF and JPEG files into a temporary install and opens them through
 * Plugin::InputService as video. Each case checks which reader takes the file, the reported
 * format, size, frame count and flags, and the exact or near pixels read back. Pixel tables are
 * built so every channel depends on the pixel's position, and expected bytes are derived from the
 * same tables. Further tests feed damaged or truncated files and a file that shrinks after
 * opening, requiring each to be refused, read, or failed with a System::Exception.
 */
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "plugin/input/InputService.h"
#include "plugin/input/ReadBuffers.h"
#include "support/LogCapture.h"
#include "support/MediaFileWriter.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TestMedia::Bytes;

// These are the reader names that file->plugin->name reports; each case expects one of the two.
const std::wstring imageReader = L"Uncompressed Image File Reader";
const std::wstring wicReader = L"WIC image file reader";

// B, G, R(, A) pixels, top row first: each channel tells the pixel's place, so a picture that is
// upside down, mirrored or shifted by a row's padding cannot match.
TestMedia::Picture makePicture(uint32_t width, uint32_t height, int bits, uint8_t alphaBase = 10)
{
    TestMedia::Picture picture{width, height, bits, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // At x = 1, y = 2 a pixel is B 60, G 150, R 180, and in a 32-bit picture its alpha is
            // 10 + 20 + 14 = 44.
            picture.pixels.push_back(uint8_t(20 + x * 40));
            picture.pixels.push_back(uint8_t(30 + y * 60));
            picture.pixels.push_back(uint8_t(200 - x * 10 - y * 5));
            if (bits == 32) {
                // An alphaBase of 0 yields an all-zero alpha channel, which the noalpha32 case
                // expects to read back as 255.
                picture.pixels.push_back(alphaBase == 0 ? 0 : uint8_t(alphaBase + x * 20 + y * 7));
            }
        }
    }
    return picture;
}

// The 4-byte pixels an image reader must deliver for the picture.
Bytes expectedBgra(const TestMedia::Picture& picture, int fourth)
{
    Bytes out;
    // bits / 8 is 3 or 4, the stride through the source table.
    const uint32_t bytes = uint32_t(picture.bits / 8);
    for (size_t i = 0; i < picture.pixels.size(); i += bytes) {
        out.insert(out.end(), picture.pixels.begin() + i, picture.pixels.begin() + i + 3);
        // A fourth value of 0 or more sets the same byte for every pixel: 0 for the 24-bit X8
        // forms and 255 for an all-zero alpha. A fourth of -1 keeps the table's own alpha.
        out.push_back(fourth >= 0 ? uint8_t(fourth) : picture.pixels[i + 3]);
    }
    return out;
}

// B, G, R -> R, G, B, opaque.
Bytes expectedRgba(const TestMedia::Picture& picture)
{
    Bytes out;
    const uint32_t bytes = uint32_t(picture.bits / 8);
    for (size_t i = 0; i < picture.pixels.size(); i += bytes) {
        out.push_back(picture.pixels[i + 2]);
        out.push_back(picture.pixels[i + 1]);
        out.push_back(picture.pixels[i]);
        out.push_back(255);
    }
    return out;
}

Bytes pixelsOf(const Media::ImageBuffer& image)
{
    Bytes out;
    for (uint32_t y = 0; y < image.height; ++y) {
        // Only width*4 bytes of each row are taken, so any row pitch beyond that stays out of the
        // comparison.
        out.insert(out.end(), image.row(y), image.row(y) + image.width * 4);
    }
    return out;
}

class ImageReaderTest : public ::testing::Test {
protected:
    std::wstring write(const std::wstring& name, const Bytes& bytes)
    {
        // Files go into the install's data folder, and writing a name again replaces the file,
        // which the shrinking-file test relies on.
        const auto path = install.data() / name;
        TempInstall::write(path, TestMedia::toString(bytes));
        return path.wstring();
    }

    TempInstall install;
    // Members are built in declaration order, so the image service holder and the read buffers
    // exist before InputService is constructed and are destroyed after it.
    System::SingletonHolder<Media::ImageService> imageService;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::InputService service;
};

TEST_F(ImageReaderTest, PicturesReadThroughTheServiceMatchTheirPixelTables)
{
    struct Case {
        const wchar_t* name;
        Bytes file;
        std::wstring reader;
        int format;
        uint32_t width, height;
        Bytes pixels;
        int tolerance;
    };
    const auto picture24 = makePicture(5, 3, 24);
    const auto picture32 = makePicture(3, 2, 32);
    const auto noAlpha = makePicture(3, 2, 32, 0);
    const auto v5 = makePicture(3, 2, 24);
    // There are four RGB palette entries, and each of the 15 indices fills one pixel of the 5x3
    // GIF.
    const std::vector<uint8_t> palette{255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 10};
    const Bytes indices{0, 1, 2, 3, 0, 3, 2, 1, 0, 1, 1, 1, 3, 3, 2};
    Bytes gifPixels;
    for (uint8_t index : indices) {
        // Each index expands into its palette RGB plus opaque alpha; for example, index 3 gives
        // 250, 250, 10, 255.
        gifPixels.insert(gifPixels.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
        gifPixels.push_back(255);
    }
    Bytes pngRows;
    Bytes pngPixels;
    for (int i = 0; i < 6; ++i) {
        // The PNG pixels are straight RGBA and must come back unchanged.
        const Bytes pixel{uint8_t(i * 40), uint8_t(255 - i * 30), uint8_t(i * 7), uint8_t(60 + i * 30)};
        pngRows.insert(pngRows.end(), pixel.begin(), pixel.end());
        pngPixels.insert(pngPixels.end(), pixel.begin(), pixel.end());
    }
    TestPng::Options png;
    png.width = 3;
    png.height = 2;

    // BMP and TGA files at 24 and 32 bits, in either row order, must go through the uncompressed
    // reader and match the same table. The v5 BMP, PNG and GIF go to WIC, which delivers R8G8B8A8.
    const Case cases[] = {
        {L"odd24.bmp", TestMedia::makeBmp(picture24), imageReader, DXGI_FORMAT_B8G8R8X8_UNORM, 5, 3,
         expectedBgra(picture24, 0), 0},
        {L"alpha32.bmp", TestMedia::makeBmp(picture32), imageReader, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2,
         expectedBgra(picture32, -1), 0},
        {L"noalpha32.bmp", TestMedia::makeBmp(noAlpha), imageReader, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2,
         expectedBgra(noAlpha, 255), 0},
        {L"topdown24.bmp", TestMedia::makeBmp(picture24, true), imageReader, DXGI_FORMAT_B8G8R8X8_UNORM, 5, 3,
         expectedBgra(picture24, 0), 0},
        {L"topdown32.bmp", TestMedia::makeBmp(picture32, true), imageReader, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2,
         expectedBgra(picture32, -1), 0},
        {L"v5.bmp", TestMedia::makeBmp(v5, false, true), wicReader, DXGI_FORMAT_R8G8B8A8_UNORM, 3, 2, expectedRgba(v5),
         0},
        {L"bottom24.tga", TestMedia::makeTga(picture24, false), imageReader, DXGI_FORMAT_B8G8R8X8_UNORM, 5, 3,
         expectedBgra(picture24, 0), 0},
        {L"top24.tga", TestMedia::makeTga(picture24, true), imageReader, DXGI_FORMAT_B8G8R8X8_UNORM, 5, 3,
         expectedBgra(picture24, 0), 0},
        {L"bottom32.tga", TestMedia::makeTga(picture32, false), imageReader, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2,
         expectedBgra(picture32, -1), 0},
        {L"top32.tga", TestMedia::makeTga(picture32, true), imageReader, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2,
         expectedBgra(picture32, -1), 0},
        {L"rgba.png", TestPng::write(png, pngRows), wicReader, DXGI_FORMAT_R8G8B8A8_UNORM, 3, 2, pngPixels, 0},
        {L"palette.gif", TestMedia::makeGif(5, 3, palette, indices), wicReader, DXGI_FORMAT_R8G8B8A8_UNORM, 5, 3,
         gifPixels, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const auto file = service.getInputFile(write(c.name, c.file), Plugin::MediaType::video);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->plugin->name, c.reader);
        EXPECT_EQ(file->format, c.format);
        EXPECT_EQ(file->width, int(c.width));
        EXPECT_EQ(file->height, int(c.height));
        // Every picture is a single frame carrying only the video flag.
        EXPECT_EQ(file->frameNum, 1);
        EXPECT_EQ(file->flags, Plugin::InputFile::Flags(Plugin::InputFile::Flag::video));
        const auto image = file->readVideo(0);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, c.width);
        ASSERT_EQ(image->height, c.height);
        EXPECT_EQ(pixelsOf(*image), c.pixels);
    }
    // Pictures are never kept open: the image caches keep them.
    EXPECT_EQ(service.getFileHandleCache().getCount(), 0u);
}

TEST_F(ImageReaderTest, JpegDecodesCloseToItsFlatColours)
{
    // The left and right halves are each one flat colour, split at x = 8 so every 8x8 block is
    // uniform.
    auto source = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, 16, 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            uint8_t* pixel = source->row(y) + x * 4;
            const bool left = x < 8;
            pixel[0] = left ? 200 : 40;
            pixel[1] = left ? 60 : 180;
            pixel[2] = left ? 30 : 90;
            // The fourth byte is 0 in the source, yet the decoded alpha must be 255.
            pixel[3] = 0;
        }
    }
    const auto path = (install.data() / L"flat.jpg").wstring();
    source->saveToJpegFile(path, 100);
    const auto file = service.getInputFile(path, Plugin::MediaType::video);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->plugin->name, wicReader);
    const auto image = file->readVideo(0);
    ASSERT_NE(image, nullptr);
    for (uint32_t y = 0; y < 16; ++y) {
        // Away from the colour edge, where 8x8 blocks are flat.
        for (uint32_t x : {1u, 2u, 13u, 14u}) {
            const uint8_t* in = source->row(y) + x * 4;
            const uint8_t* out = image->row(y) + x * 4;
            // The decoded pixels are in R, G, B order, so the first output byte is compared with
            // the source's third byte, and so on.
            EXPECT_NEAR(out[0], in[2], 6) << x << "," << y;
            EXPECT_NEAR(out[1], in[1], 6) << x << "," << y;
            EXPECT_NEAR(out[2], in[0], 6) << x << "," << y;
            EXPECT_EQ(out[3], 255);
        }
    }
}

TEST_F(ImageReaderTest, HostilePicturesAreRefusedAndTheProgramGoesOn)
{
    Support::LogCapture log;
    const auto picture = makePicture(5, 3, 24);
    Bytes wide = TestMedia::makeBmp(picture);
    wide[18] = 0x40; // width 40000: past the side limit of every reader
    wide[19] = 0x9C;
    Bytes minHeight = TestMedia::makeBmp(picture);
    minHeight[22] = 0;
    minHeight[23] = 0;
    minHeight[24] = 0;
    minHeight[25] = 0x80; // INT32_MIN
    Bytes offsetPastEnd = TestMedia::makeBmp(picture);
    offsetPastEnd[10] = 0xFF;
    offsetPastEnd[11] = 0xFF;
    offsetPastEnd[12] = 0xFF;
    offsetPastEnd[13] = 0xFF;
    Bytes hugeTga = TestMedia::makeTga(picture, false);
    hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;
    Bytes colorMapTga = TestMedia::makeTga(picture, false);
    colorMapTga[1] = 1; // a colour map of 65535 entries of 4 bytes pushes the pixels past the end
    colorMapTga[5] = colorMapTga[6] = 0xFF;
    colorMapTga[7] = 32;
    Bytes rle = TestMedia::makeTga(picture, false);
    rle[2] = 10;

    const std::pair<const wchar_t*, Bytes> files[] = {
        {L"wide.bmp", wide},    {L"minheight.bmp", minHeight},  {L"offset.bmp", offsetPastEnd},
        {L"huge.tga", hugeTga}, {L"colormap.tga", colorMapTga}, {L"rle.tga", rle},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const auto file = service.getInputFile(write(name, bytes), Plugin::MediaType::video);
        // A file the uncompressed reader refuses may still be opened, but only by WIC.
        if (file != nullptr) {
            // WIC may take what the hand-made reader refused; its reads may fail, but only by throwing.
            EXPECT_EQ(file->plugin->name, wicReader);
            try {
                file->readVideo(0);
            } catch (const System::Exception&) {
            }
        }
    }
    bool logged = false;
    for (const std::string& line : log.lines()) {
        // At least one refusal must have been logged with this message.
        logged |= line.find("pixel data past the end of the file.") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    // Cut at every length: refused or read, never a crash or a half-filled picture.
    const Bytes tga = TestMedia::makeTga(picture, true);
    for (size_t length = 0; length < tga.size(); ++length) {
        const Bytes cut(tga.begin(), tga.begin() + length);
        // Every prefix of the TGA must be refused outright, by both readers.
        EXPECT_EQ(service.getInputFile(write(L"cut.tga", cut), Plugin::MediaType::video), nullptr) << length;
    }
    const Bytes bmp = TestMedia::makeBmp(makePicture(5, 3, 32));
    for (size_t length = 0; length < bmp.size(); ++length) {
        const Bytes cut(bmp.begin(), bmp.begin() + length);
        const auto file = service.getInputFile(write(L"cut.bmp", cut), Plugin::MediaType::video);
        // A cut BMP may be opened only by WIC, and reading it then either succeeds or throws.
        if (file != nullptr) {
            EXPECT_EQ(file->plugin->name, wicReader) << length;
            try {
                file->readVideo(0);
            } catch (const System::Exception&) {
            }
        }
    }
}

TEST_F(ImageReaderTest, AFileThatShrinksAfterOpeningFailsItsReadWithAnError)
{
    const auto picture = makePicture(5, 3, 24);
    const Bytes bmp = TestMedia::makeBmp(picture);
    const std::wstring path = write(L"shrinks.bmp", bmp);
    const auto file = service.getInputFile(path, Plugin::MediaType::video);
    ASSERT_NE(file, nullptr);
    // The file is rewritten 7 bytes shorter after opening. The read that follows must report the
    // shortfall as an error naming System::File::readBlock.
    write(L"shrinks.bmp", Bytes(bmp.begin(), bmp.end() - 7));
    try {
        file->readVideo(0);
        ADD_FAILURE() << "the short read went unnoticed";
    } catch (const System::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("System::File::readBlock"), std::string::npos) << error.what();
    }
    // The reader works again once the file is whole.
    write(L"shrinks.bmp", bmp);
    // The same InputFile reads the restored file and matches the table again.
    EXPECT_EQ(pixelsOf(*file->readVideo(0)), expectedBgra(picture, 0));
}

} // namespace
