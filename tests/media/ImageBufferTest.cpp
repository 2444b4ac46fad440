/*
 * Checks Media::ImageBuffer against hand-built bytes. The areas are default pitches and DIB header
 * values per format, allocation with an explicit pitch, refusal of oversized images, DIB-to-image
 * conversion in both directions for each depth, YUY2 packing and the JPEG format check. Table
 * cases run under SCOPED_TRACE, so a failure names its case. Rows are compared through imageRows,
 * which leaves out pitch padding. Failures are compared as full exception text through
 * bufferErrorText, so the message with its Note and Place sections is itself under test.
 */
#include "media/ImageBuffer.h"

#include "system/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects each log line as "type|place|message" so tests can assert on warnings. lines is
// declared before the sink member, so it is constructed before the lambda that appends to it.
class LogCapture {
public:
    std::vector<std::string> lines;

private:
    const System::SeamInstall<System::Log::Sink> installed_{
        System::Log::sink(), [this](const System::Log::Type& type, const char* place, const char* message) {
            lines.push_back(std::string(type.name) + "|" + place + "|" + message);
        }};
};

// Returns what() of any std::exception the action throws, or an empty string when it returns
// normally, so an empty result means success. Other exception types pass through.
template <typename Action> std::string bufferErrorText(Action action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Joins the first rowBytes bytes of each row and drops the pitch padding, so the expected values
// need not know the pitch. For example, a 3-pixel BGRX image with pitch 32 and rowBytes 12 yields
// 12 bytes per row.
std::vector<uint8_t> imageRows(const Media::ImageBuffer& image, uint32_t rowBytes)
{
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
        rows.insert(rows.end(), image.row(y), image.row(y) + rowBytes);
    }
    return rows;
}

constexpr uint8_t P = 0xEE; // a DIB padding byte that conversions into a DIB never write

} // namespace

TEST(ImageBuffer, DefaultPitchAndHeaders)
{
    struct Case {
        DXGI_FORMAT format;
        uint32_t width;
        uint32_t pitch;
        WORD bitCount;
        DWORD compression;
        DWORD sizeImage; // for 2 rows
    };
    // Pitch is the row size rounded up to a multiple of 32: BGRA width 8 is 32 bytes, while width
    // 9 is 36 bytes and becomes 64. biSizeImage uses DIB rows rounded up to 4 bytes. For 24-bit
    // width 3, 9 bytes pad to 12, giving 24 for two rows. For YUY2 width 3, 6 bytes pad to 8,
    // giving 16.
    const Case cases[] = {
        {DXGI_FORMAT_YUY2, 1, 32, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 8},
        {DXGI_FORMAT_YUY2, 3, 32, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 16},
        {DXGI_FORMAT_B8G8R8X8_UNORM, 3, 32, 24, BI_RGB, 24},
        {DXGI_FORMAT_B8G8R8A8_UNORM, 8, 32, 32, BI_RGB, 64},
        {DXGI_FORMAT_B8G8R8A8_UNORM, 9, 64, 32, BI_RGB, 72},
        {DXGI_FORMAT_R16G16B16A16_SNORM, 1, 32, 48, MAKEFOURCC('Y', 'C', '4', '8'), 16},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, 4, 32, 64, MAKEFOURCC('H', 'F', '6', '4'), 64},
        {DXGI_FORMAT_R16G16B16A16_UNORM, 5, 64, 64, MAKEFOURCC('P', 'A', '6', '4'), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " width " << c.width);
        EXPECT_EQ(Media::ImageBuffer::getDefaultPitchSize(c.format, c.width), c.pitch);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, c.format, c.width, 2);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, LONG(c.width));
        EXPECT_EQ(header.biHeight, 2);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bitCount);
        EXPECT_EQ(header.biCompression, c.compression);
        EXPECT_EQ(header.biSizeImage, c.sizeImage);
    }
    // RGBA has a default pitch even though it has no DIB header: 100 pixels are 400 bytes, rounded
    // up to 416.
    EXPECT_EQ(Media::ImageBuffer::getDefaultPitchSize(DXGI_FORMAT_R8G8B8A8_UNORM, 100), 416u);

    BITMAPINFOHEADER header{};
    // Formats without a DIB layout throw, with the format number in the Note and the method in the
    // Place section.
    EXPECT_EQ(
        bufferErrorText([&] { Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1); }),
        "image format not supported.\n\n[Note]\ndxgi format = 28\n\n[Place]\n"
        "Media::ImageBuffer::getBitmapInfoHeader()");
}

TEST(ImageBuffer, AllocateTakesAnyFormatWithItsOwnPitchAndRefusesOverflow)
{
    // R32_FLOAT has no default pitch, so allocate without a pitch throws from getDefaultPitchSize,
    // while an explicit pitch is accepted.
    Media::ImageBuffer noise(DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(bufferErrorText([&] { noise.allocate(256, 256); }),
              "image format not supported.\n\n[Note]\ndxgi format = 41\n\n[Place]\n"
              "Media::ImageBuffer::getDefaultPitchSize()");
    noise.allocate(256, 256, 1024);
    EXPECT_EQ(noise.pitch, 1024u);
    // The block is height times pitch bytes and starts on a 32-byte boundary.
    EXPECT_EQ(noise.pixels.size(), 256u * 1024u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(noise.pixels.data()) % 32, 0u);

    // Reallocating smaller keeps the block; the size follows the rows.
    void* block = noise.pixels.data();
    noise.allocate(16, 16, 1024);
    EXPECT_EQ(noise.pixels.data(), block);
    EXPECT_EQ(noise.pixels.size(), 16u * 1024u);

    Media::ImageBuffer image(DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(bufferErrorText([&] {
                  // rfind at position 0 checks only that the text starts with this prefix.
                  image.allocate(0x7FFFFFFF, 2);
              }).rfind("image size too large.\n\n[Note]\nwidth = 2147483647", 0),
              0u);
    // 65536 rows of 262144 bytes come to 2^34 bytes; the refusal names all three values.
    EXPECT_EQ(bufferErrorText([&] { image.allocate(65536, 65536); }),
              "image size too large.\n\n[Note]\nwidth = 65536, height = 65536, pitch = 262144\n\n[Place]\n"
              "Media::ImageBuffer::allocate()");
    // The refused allocations leave the image with no width and no pixel block.
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.pixels.data(), nullptr);
}

// Every DIB depth into its format and back. DIB rows carry their 4-byte padding; bottom-up
// depths (24, 32) come out flipped.
TEST(ImageBuffer, DibRowsOfEveryDepthConvertBothWays)
{
    struct Case {
        const char* name;
        DXGI_FORMAT format;
        uint32_t width;
        uint32_t height;
        std::vector<uint8_t> dib;
        uint32_t imageRowBytes;
        std::vector<uint8_t> image;
        std::vector<uint8_t> dibBack; // P where the conversion leaves the DIB alone
    };
    // In the 24-bit case, each DIB row is 9 pixel bytes plus 3 padding bytes. The first DIB row
    // (1..9) becomes image row 1, and each pixel gains a zero fourth byte. The padding bytes
    // A1..A3 and B1..B3 never reach the image and come back as P. In the YC48 case, a zero word is
    // added to each 6-byte pixel and dropped again on the way back.
    const Case cases[] = {
        {"24-bit, padded rows",
         DXGI_FORMAT_B8G8R8X8_UNORM,
         3,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA1, 0xA2, 0xA3, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xB1, 0xB2, 0xB3},
         12,
         {11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, P, P, P, 11, 12, 13, 14, 15, 16, 17, 18, 19, P, P, P}},
        {"32-bit keeps alpha",
         DXGI_FORMAT_B8G8R8A8_UNORM,
         2,
         2,
         {1, 2, 3, 0x80, 4, 5, 6, 0x00, 7, 8, 9, 0xFF, 10, 11, 12, 0x01},
         8,
         {7, 8, 9, 0xFF, 10, 11, 12, 0x01, 1, 2, 3, 0x80, 4, 5, 6, 0x00},
         {1, 2, 3, 0x80, 4, 5, 6, 0x00, 7, 8, 9, 0xFF, 10, 11, 12, 0x01}},
        {"YUY2 odd width, padding copied",
         DXGI_FORMAT_YUY2,
         3,
         2,
         {1, 2, 3, 4, 5, 6, 0xC1, 0xC2, 7, 8, 9, 10, 11, 12, 0xD1, 0xD2},
         8,
         {1, 2, 3, 4, 5, 6, 0xC1, 0xC2, 7, 8, 9, 10, 11, 12, 0xD1, 0xD2},
         {1, 2, 3, 4, 5, 6, 0xC1, 0xC2, 7, 8, 9, 10, 11, 12, 0xD1, 0xD2}},
        {"YC48 gains a zero word",
         DXGI_FORMAT_R16G16B16A16_SNORM,
         1,
         2,
         {1, 2, 3, 4, 5, 6, 0xE1, 0xE2, 7, 8, 9, 10, 11, 12, 0xF1, 0xF2},
         8,
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         {1, 2, 3, 4, 5, 6, P, P, 7, 8, 9, 10, 11, 12, P, P}},
        {"YC48 two pixels",
         DXGI_FORMAT_R16G16B16A16_SNORM,
         2,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         16,
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"HF64 row by row",
         DXGI_FORMAT_R16G16B16A16_FLOAT,
         1,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         8,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, c.format, c.width, c.height);
        // The case's byte vector must be exactly the header's size, so both conversions stay
        // inside it.
        ASSERT_EQ(header.biSizeImage, c.dib.size());

        auto image = Media::ImageBuffer::create(c.format, c.width, c.height);
        // The 0x55 fill makes any image byte that convertFrom fails to write visible, instead of
        // letting it match a zero by chance.
        std::memset(image->pixels.data(), 0x55, image->pixels.size());
        image->convertFrom(header, c.dib.data());
        EXPECT_EQ(imageRows(*image, c.imageRowBytes), c.image);

        // Starting from all P, bytes that convertTo leaves alone, such as row padding, are told
        // apart from written ones.
        std::vector<uint8_t> back(c.dib.size(), P);
        image->convertTo(header, back.data());
        EXPECT_EQ(back, c.dibBack);
    }
}

// 64-bit rows take one block copy when the row fills the pitch; both formats take the same bytes.
TEST(ImageBuffer, SixtyFourBitDibsFillBothFormatsAlike)
{
    // Width 3 gives 24-byte rows inside a 32-byte pitch; width 4 gives 32 bytes, which fills the
    // pitch exactly.
    for (const uint32_t width : {3u, 4u}) {
        for (const DXGI_FORMAT format : {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_UNORM}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " format " << int(format));
            BITMAPINFOHEADER header{};
            Media::ImageBuffer::getBitmapInfoHeader(header, format, width, 3);
            std::vector<uint8_t> dib(header.biSizeImage);
            // i * 7 + 1 varies from byte to byte, so a shifted or flipped row fails. 8-byte pixels
            // need no DIB padding, and rows keep their order, so the DIB comes back byte for byte.
            for (size_t i = 0; i < dib.size(); ++i) {
                dib[i] = uint8_t(i * 7 + 1);
            }
            auto image = Media::ImageBuffer::create(format, width, 3);
            image->convertFrom(header, dib.data());
            EXPECT_EQ(imageRows(*image, width * 8), dib);
            std::vector<uint8_t> back(dib.size(), P);
            image->convertTo(header, back.data());
            EXPECT_EQ(back, dib);
        }
    }
}

// 24-bit rows are packed sixteen pixels at a time, then four, then one: every width up to two
// groups of sixteen and each rest, each pixel's bytes distinct, against the DIB written byte by
// byte here.
TEST(ImageBuffer, TwentyFourBitDibsOfEveryWidthPackEachPixelsBytes)
{
    constexpr uint32_t height = 3;
    for (uint32_t width = 1; width <= 40; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, width, height);
        // Each byte depends on column, row and channel, so a misplaced byte differs. Channel 3 is
        // written but must not reach the DIB.
        const auto byteOf = [](uint32_t x, uint32_t y, uint32_t channel) { return uint8_t(y * 167 + x * 4 + channel); };
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t channel = 0; channel < 4; ++channel) {
                    image->row(y)[x * 4 + channel] = byteOf(x, y, channel);
                }
            }
        }
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT_B8G8R8X8_UNORM, width, height);
        // The DIB stride is width * 3 rounded up to 4: width 5 gives 15, and (15 + 3) & ~3 = 16.
        const uint32_t stride = (width * 3 + 3) & ~3u;
        std::vector<uint8_t> expected(size_t(stride) * height, P);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t channel = 0; channel < 3; ++channel) {
                    // Image row y lands in DIB row height - 1 - y, because these DIBs are
                    // bottom-up.
                    expected[size_t(height - 1 - y) * stride + x * 3 + channel] = byteOf(x, y, channel);
                }
            }
        }
        std::vector<uint8_t> dib(header.biSizeImage, P);
        image->convertTo(header, dib.data());
        EXPECT_EQ(dib, expected);
    }
}

// 24-bit rows are expanded sixteen pixels at a time, then one: every width up to two groups of
// sixteen and each rest, each pixel's bytes distinct, against the rows written byte by byte here.
TEST(ImageBuffer, TwentyFourBitDibsOfEveryWidthExpandEachPixelsBytes)
{
    constexpr uint32_t height = 3;
    for (uint32_t width = 1; width <= 40; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT_B8G8R8X8_UNORM, width, height);
        const uint32_t stride = (width * 3 + 3) & ~3u;
        // The header must agree with the stride computed here, or the hand-built DIB below would
        // not match it.
        ASSERT_EQ(header.biSizeImage, size_t(stride) * height);
        const auto byteOf = [](uint32_t x, uint32_t y, uint32_t channel) { return uint8_t(y * 131 + x * 3 + channel); };
        std::vector<uint8_t> dib(header.biSizeImage, P);
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t channel = 0; channel < 3; ++channel) {
                    dib[size_t(height - 1 - y) * stride + x * 3 + channel] = byteOf(x, y, channel);
                    expected.push_back(byteOf(x, y, channel));
                }
                // Each expanded pixel gets a zero fourth byte.
                expected.push_back(0);
            }
        }
        auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, width, height);
        std::memset(image->pixels.data(), 0x55, image->pixels.size());
        image->convertFrom(header, dib.data());
        EXPECT_EQ(imageRows(*image, width * 4), expected);
    }
}

TEST(ImageBuffer, DibThatDoesNotMatchLeavesAZeroImageAndAWarning)
{
    BITMAPINFOHEADER header{};
    // A 64-bit header is paired with a BGRA image, so the depth does not match the image's format.
    Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 2);
    const std::vector<uint8_t> dib(header.biSizeImage, 0x77);

    auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 2, 2);
    std::memset(image->pixels.data(), 0x55, image->pixels.size());
    {
        LogCapture log;
        image->convertFrom(header, dib.data());
        ASSERT_EQ(log.lines.size(), 1u);
        // The warning gives the bit count and the FourCC as a number.
        EXPECT_EQ(log.lines[0], "WARN|Media::ImageBuffer::convertFrom|can not convert DIB image data. bit=64 "
                                "fcc=34364648");
    }
    // The refused conversion replaces the 0x55 fill with zeros instead of leaving it.
    EXPECT_EQ(imageRows(*image, image->pitch), std::vector<uint8_t>(2 * image->pitch, 0));
    std::vector<uint8_t> untouched(header.biSizeImage, P);
    // convertTo with the mismatched header writes nothing.
    image->convertTo(header, untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(header.biSizeImage, P));

    // A header larger than the image would read past the caller's rows: refused the same way.
    BITMAPINFOHEADER larger{};
    Media::ImageBuffer::getBitmapInfoHeader(larger, DXGI_FORMAT_B8G8R8A8_UNORM, 2, 3);
    std::memset(image->pixels.data(), 0x55, image->pixels.size());
    LogCapture log;
    image->convertFrom(larger, dib.data());
    // This single refused call is expected to log two lines.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(imageRows(*image, image->pitch), std::vector<uint8_t>(2 * image->pitch, 0));
}

TEST(ImageBuffer, PackYuy2TakesFirstPixelChromaAndRepeatsAnOddLastPixel)
{
    struct Case {
        uint32_t width;
        std::vector<uint8_t> source; // one row of Y, Cb, Cr, x
        std::vector<uint8_t> expected;
    };
    // Each pair of source pixels gives Y0, Cb, Y1, Cr, with chroma from the first pixel:
    // (10,20,30) and (11,21,31) give 10,20,11,30. An odd last pixel is also used as its pair's
    // second, so width 3 ends 12,22,12,32 and width 1 gives 10,20,10,30.
    const Case cases[] = {
        {4, {10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 13, 23, 33, 0}, {10, 20, 11, 30, 12, 22, 13, 32}},
        {3, {10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0}, {10, 20, 11, 30, 12, 22, 12, 32}},
        {1, {10, 20, 30, 0}, {10, 20, 10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Two rows with a source pitch wider than the row.
        std::vector<uint8_t> source(c.source);
        // The 8-byte gap after each row is 0x99, so reading past the row would show up. The second
        // row is a copy of the first.
        source.resize(c.width * 4 + 8, 0x99);
        source.insert(source.end(), c.source.begin(), c.source.end());
        auto image = Media::ImageBuffer::create(DXGI_FORMAT_YUY2, c.width, 2);
        image->packYuy2(source.data(), c.width, 2, c.width * 4 + 8);
        for (uint32_t y = 0; y < 2; ++y) {
            EXPECT_EQ(std::vector<uint8_t>(image->row(y), image->row(y) + c.expected.size()), c.expected);
        }
    }
}

TEST(ImageBuffer, JpegNeedsFourByteBgrPixels)
{
    // RGBA is refused by the JPEG writer, with the format number and the method named.
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2);
    EXPECT_EQ(bufferErrorText([&] { image->saveToJpegFile(L"never.jpg", 80); }),
              "image format not supported.\n\n[Note]\ndxgi format = 28\n\n[Place]\n"
              "Media::ImageBuffer::saveToJpegFile()");
}
