#include "media/ResourceConvert.h"

#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Media::YUVformat;

// RGB colours well inside the gamut; a second pixel of each pair adds grey, which moves Y only.
const float colours[][3] = {
    {0.5f, 0.5f, 0.5f}, {0.8f, 0.2f, 0.3f}, {0.1f, 0.6f, 0.2f},  {0.3f, 0.3f, 0.8f},
    {0.7f, 0.6f, 0.1f}, {0.2f, 0.7f, 0.7f}, {0.15f, 0.1f, 0.1f}, {0.6f, 0.4f, 0.65f},
};
constexpr float greyStep = 0.08f;
constexpr uint32_t pairs = std::size(colours);

// Y, Cb, Cr of the colour with the configured encoding rows (Cb, Cr centred on 0).
void toYuv(const YUVformat::ColorValues& entry, const float rgb[3], double yuv[3])
{
    for (int r = 0; r < 3; ++r) {
        yuv[r] = 0;
        for (int c = 0; c < 3; ++c) {
            yuv[r] += entry.full.transform[r][c] * rgb[c];
        }
    }
}

class ResourceConvertTest : public Direct3DTest {
protected:
    // Decodes the image into the working format and encodes it back in format.
    std::shared_ptr<Media::ImageBuffer> roundTrip(const Media::ImageBuffer& image, int colorSpace, int range,
                                                  int format)
    {
        const int setting[2] = {colorSpace, range};
        Media::ResourceBuffer decoded(image, setting);
        Media::RenderBuffer frame;
        frame.createTexture2D(decoded.width, decoded.height);
        service().context->copyResource(frame.createRenderTargetView(), *decoded.getTexture());
        service().outputYuvColorSpace = YUVformat::encodingTable()[size_t(colorSpace - 1)].name;
        service().outputYuvColorRange = range;
        return frame.createImageBuffer(format, false);
    }

    void TearDown() override
    {
        service().outputYuvColorSpace.clear();
        service().outputYuvColorRange = 0;
    }
};

TEST_F(ResourceConvertTest, Yuy2RoundTripsWithinOneCodeValue)
{
    ASSERT_EQ(YUVformat::decodingTable().size(), YUVformat::encodingTable().size());
    for (int colorSpace = 1; colorSpace <= int(YUVformat::encodingTable().size()); ++colorSpace) {
        const YUVformat::ColorValues& entry = YUVformat::encodingTable()[size_t(colorSpace - 1)];
        for (int range : {0, 1}) {
            auto image = Media::ImageBuffer::create(DXGI_FORMAT_YUY2, pairs * 2, 2);
            for (uint32_t y = 0; y < image->height; ++y) {
                uint8_t* row = image->row(y);
                for (uint32_t i = 0; i < pairs; ++i) {
                    double yuv[3];
                    toYuv(entry, colours[i], yuv);
                    const double luma = range == 0 ? 219.0 : 255.0;
                    const double chroma = range == 0 ? 224.0 : 255.0;
                    const double base = range == 0 ? 16.0 : 0.0;
                    row[i * 4 + 0] = uint8_t(std::lround(base + yuv[0] * luma));
                    row[i * 4 + 1] = uint8_t(std::lround(128 + yuv[1] * chroma));
                    row[i * 4 + 2] = uint8_t(std::lround(base + (yuv[0] + greyStep * (y + 1)) * luma));
                    row[i * 4 + 3] = uint8_t(std::lround(128 + yuv[2] * chroma));
                }
            }
            auto encoded = roundTrip(*image, colorSpace, range, 107);
            ASSERT_EQ(encoded->format, DXGI_FORMAT_YUY2);
            for (uint32_t y = 0; y < image->height; ++y) {
                for (uint32_t x = 0; x < pairs * 4; ++x) {
                    EXPECT_LE(std::abs(int(encoded->row(y)[x]) - int(image->row(y)[x])), 1)
                        << "colour space " << colorSpace << " range " << range << " byte " << x << " row " << y;
                }
            }
        }
    }
}

// The decoded colour is stored in the half-float working format: 11 significant bits, each
// channel rounded by at most 1/4096 below 1. Each YC48 row has coefficients of total magnitude 1,
// so the re-encoded value moves by at most one code.
TEST_F(ResourceConvertTest, Yc48RoundTripsWithinOneCodeValue)
{
    for (int colorSpace = 1; colorSpace <= int(YUVformat::encodingTable().size()); ++colorSpace) {
        const YUVformat::ColorValues& entry = YUVformat::encodingTable()[size_t(colorSpace - 1)];
        auto image = Media::ImageBuffer::create(DXGI_FORMAT_R16G16B16A16_SNORM, pairs, 1);
        int16_t* pixels = reinterpret_cast<int16_t*>(image->row(0));
        for (uint32_t i = 0; i < pairs; ++i) {
            double yuv[3];
            toYuv(entry, colours[i], yuv);
            pixels[i * 4 + 0] = int16_t(std::lround(yuv[0] * 4096));
            pixels[i * 4 + 1] = int16_t(std::lround(yuv[1] * 4096));
            pixels[i * 4 + 2] = int16_t(std::lround(yuv[2] * 4096));
            pixels[i * 4 + 3] = 0;
        }
        auto encoded = roundTrip(*image, colorSpace, 0, 13);
        ASSERT_EQ(encoded->format, DXGI_FORMAT_R16G16B16A16_SNORM);
        const int16_t* back = reinterpret_cast<const int16_t*>(encoded->row(0));
        for (uint32_t i = 0; i < pairs * 4; ++i) {
            if (i % 4 == 3) {
                continue;
            }
            EXPECT_LE(std::abs(back[i] - pixels[i]), 1) << "colour space " << colorSpace << " value " << i;
        }
    }
}

// PA64 keeps 16 bits, the half-float working format 11 significant bits: a value v / 65535 in
// [2^e, 2^(e+1)) is stored on a grid of 2^(e-10), so above code 2048 one code cannot be kept
// (50000 lies on a grid of 32 codes). The store may round toward zero, a whole step of the grid.
TEST_F(ResourceConvertTest, Pa64RoundTripsWithinOneStepOfTheWorkingFormat)
{
    const uint16_t values[] = {0, 1, 255, 2047, 4096, 16384, 32768, 50000, 65535};
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R16G16B16A16_UNORM, 3, 1);
    std::memset(image->row(0), 0, 24);
    std::memcpy(image->row(0), values, sizeof(values));
    auto encoded = roundTrip(*image, 1, 0, 11);
    const uint16_t* back = reinterpret_cast<const uint16_t*>(encoded->row(0));
    for (size_t i = 0; i < std::size(values); ++i) {
        const double value = values[i] / 65535.0;
        const double step = value > 0 ? std::ldexp(65535.0, std::max(std::ilogb(value), -14) - 10) : 0;
        EXPECT_LE(std::abs(int(back[i]) - int(values[i])), std::max(1.0, step + 0.5)) << values[i];
    }
}

// A movie frame's DIB rows of each kind, decoded to the working format, against the colour the
// CPU computes from the same bytes. Each is decoded as the object worker does, under the GPU lock,
// twice at the same size: the second time into textures reused from the pool that still hold the
// first frame's pixels.
struct DibCase {
    const char* name;
    int bits;
    bool topDown;
    uint32_t width;
};

// A byte of (x, y, channel) of the nth frame, spread over 0..255.
uint8_t dibByte(uint32_t x, uint32_t y, uint32_t channel, int frame)
{
    return uint8_t((x * 37 + y * 101 + channel * 59 + uint32_t(frame) * 83) % 256);
}

std::vector<uint8_t> dibRows(const BITMAPINFOHEADER& header, uint32_t width, uint32_t height, int frame)
{
    const uint32_t bytes = header.biBitCount / 8;
    const uint32_t stride = (bytes * width + 3) & ~3u;
    // Padding bytes are set too: a conversion must not read them as pixels.
    std::vector<uint8_t> rows(size_t(stride) * height, 0xa5);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < (header.biBitCount == 16 ? (width + 1) / 2 * 2 : width); ++x) {
            for (uint32_t c = 0; c < bytes; ++c) {
                rows[size_t(y) * stride + x * bytes + c] = dibByte(x, y, c, frame);
            }
        }
    }
    return rows;
}

// The colour of pixel x of a YUY2 row through the matrix.
std::array<double, 4> yuy2Colour(const uint8_t* row, uint32_t x, const YUVformat::Matrix& yuv)
{
    const uint8_t* pair = row + x / 2 * 4;
    const double v[4] = {pair[1] / 255.0 + yuv.offset[0], pair[(x & 1) ? 2 : 0] / 255.0 + yuv.offset[1],
                         pair[3] / 255.0 + yuv.offset[2], 1.0 + yuv.offset[3]};
    std::array<double, 4> rgba{};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            rgba[size_t(r)] += yuv.transform[r][k] * v[k];
        }
    }
    return rgba;
}

// The colour of picture pixel (x, y) in the working format, from the DIB bytes.
std::array<double, 4> referenceColour(const DibCase& c, const std::vector<uint8_t>& rows, uint32_t x, uint32_t y,
                                      uint32_t height, const YUVformat::Matrix& yuv)
{
    const uint32_t bytes = uint32_t(c.bits) / 8;
    const uint32_t stride = (bytes * c.width + 3) & ~3u;
    const uint32_t stored = c.bits == 16 || c.topDown ? y : height - 1 - y;
    const uint8_t* row = rows.data() + size_t(stored) * stride;
    if (c.bits == 16) {
        return yuy2Colour(row, x, yuv);
    }
    const uint8_t* pixel = row + x * bytes;
    const double alpha = c.bits == 32 ? pixel[3] / 255.0 : 1.0;
    return {pixel[2] / 255.0 * alpha, pixel[1] / 255.0 * alpha, pixel[0] / 255.0 * alpha, alpha};
}

TEST_F(ResourceConvertTest, DibFramesOfEveryKindDecodeToTheColourOfTheirBytes)
{
    const DibCase cases[] = {
        {"BGR bottom-up, odd width", 24, false, 37},
        {"BGR top-down, odd width", 24, true, 37},
        {"BGR bottom-up, even width", 24, false, 64},
        {"BGRA bottom-up", 32, false, 33},
        {"BGRA top-down", 32, true, 33},
        {"YUY2, odd width", 16, true, 37},
        {"YUY2, even width", 16, true, 64},
    };
    constexpr uint32_t height = 5;
    const int setting[2] = {0, 0};
    const auto& table = YUVformat::decodingTable();
    const YUVformat::Matrix& yuv = table[YUVformat::selectColorTable(table, 0, int(height))].limited;
    const auto lock = service().context->lock();
    for (const DibCase& c : cases) {
        const DXGI_FORMAT format = c.bits == 24   ? DXGI_FORMAT_B8G8R8X8_UNORM
                                   : c.bits == 32 ? DXGI_FORMAT_B8G8R8A8_UNORM
                                                  : DXGI_FORMAT_YUY2;
        for (int frame = 0; frame < 2; ++frame) {
            BITMAPINFOHEADER header{};
            Media::ImageBuffer::getBitmapInfoHeader(header, format, c.width, height);
            if (c.topDown) {
                header.biHeight = -header.biHeight;
            }
            const std::vector<uint8_t> rows = dibRows(header, c.width, height, frame);
            auto image = Media::ImageBuffer::create(format, c.width, height);
            image->convertFrom(header, rows.data());
            const std::vector<float> decoded = halfChannels(Media::ResourceBuffer(*image, setting));
            ASSERT_EQ(decoded.size(), size_t(c.width) * height * 4) << c.name;
            int wrong = 0;
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < c.width; ++x) {
                    const std::array<double, 4> expected = referenceColour(c, rows, x, y, height, yuv);
                    for (size_t k = 0; k < 4; ++k) {
                        const double got = decoded[(size_t(y) * c.width + x) * 4 + k];
                        // Half floats keep 11 significant bits; the store may round toward zero.
                        const double tolerance = std::max(std::abs(expected[k]), 0.25) / 1024.0;
                        if (std::abs(got - expected[k]) > tolerance && ++wrong <= 4) {
                            ADD_FAILURE() << c.name << " frame " << frame << " pixel (" << x << ", " << y
                                          << ") channel " << k << ": " << got << " instead of " << expected[k];
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << c.name << " frame " << frame;
        }
    }
}

// The colour of pixel (x, y) of a BGRX, BGRA or YUY2 picture in the working format, from its bytes.
std::array<double, 4> pictureColour(const Media::ImageBuffer& image, uint32_t x, uint32_t y,
                                    const YUVformat::Matrix& yuv)
{
    const uint8_t* row = image.row(y);
    if (image.format == DXGI_FORMAT_YUY2) {
        return yuy2Colour(row, x, yuv);
    }
    const uint8_t* pixel = row + x * 4;
    const double alpha = image.format == DXGI_FORMAT_B8G8R8A8_UNORM ? pixel[3] / 255.0 : 1.0;
    return {pixel[2] / 255.0 * alpha, pixel[1] / 255.0 * alpha, pixel[0] / 255.0 * alpha, alpha};
}

// Pictures whose rows start at any byte (a pitch of any size, odd ones too) decode from their own
// bytes; the bytes between rows are never read as pixels.
TEST_F(ResourceConvertTest, RowsOfAnyPitchDecodeToTheColourOfTheirBytes)
{
    struct Case {
        const char* name;
        DXGI_FORMAT format;
        uint32_t width;
        uint32_t extraPitch;
    };
    const Case cases[] = {
        {"BGRX, tight", DXGI_FORMAT_B8G8R8X8_UNORM, 7, 0},     {"BGRX, pitch + 1", DXGI_FORMAT_B8G8R8X8_UNORM, 7, 1},
        {"BGRA, pitch + 2", DXGI_FORMAT_B8G8R8A8_UNORM, 9, 2}, {"BGRA, pitch + 7", DXGI_FORMAT_B8G8R8A8_UNORM, 9, 7},
        {"YUY2 odd width, pitch + 3", DXGI_FORMAT_YUY2, 7, 3}, {"YUY2, pitch + 5", DXGI_FORMAT_YUY2, 10, 5},
    };
    constexpr uint32_t height = 6;
    const int setting[2] = {0, 0};
    const auto& table = YUVformat::decodingTable();
    const YUVformat::Matrix& yuv = table[YUVformat::selectColorTable(table, 0, int(height))].limited;
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        const uint32_t rowBytes = c.format == DXGI_FORMAT_YUY2 ? (c.width + 1) / 2 * 4 : c.width * 4;
        Media::ImageBuffer image(c.format);
        image.allocate(c.width, height, rowBytes + c.extraPitch);
        std::memset(image.pixels.data(), 0xa5, image.pixels.size());
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < rowBytes; ++i) {
                image.row(y)[i] = uint8_t((i * 53 + y * 97 + 11) % 256);
            }
        }
        const std::vector<float> decoded = halfChannels(Media::ResourceBuffer(image, setting));
        ASSERT_EQ(decoded.size(), size_t(c.width) * height * 4) << c.name;
        int wrong = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const std::array<double, 4> expected = pictureColour(image, x, y, yuv);
                for (size_t k = 0; k < 4; ++k) {
                    const double got = decoded[(size_t(y) * c.width + x) * 4 + k];
                    const double tolerance = std::max(std::abs(expected[k]), 0.25) / 1024.0;
                    if (std::abs(got - expected[k]) > tolerance && ++wrong <= 4) {
                        ADD_FAILURE() << c.name << " pixel (" << x << ", " << y << ") channel " << k << ": " << got
                                      << " instead of " << expected[k];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// 8-bit pictures convert on the CPU as they upload: every byte value of each channel (with every
// alpha, when premultiplied) must come out as the half the GPU's conversion draw stores for it,
// bit for bit, whatever the width and pitch.
TEST_F(ResourceConvertTest, EightBitRowsConvertToTheHalvesOfTheGpuDraw)
{
    struct Case {
        const char* name;
        DXGI_FORMAT format;
        Resource::ShaderList::General shader;
        uint32_t width;
        uint32_t height;
        uint32_t extraPitch;
    };
    // 257 x 256 pixels hold every pair of alpha and channel byte.
    const Case cases[] = {
        {"BGRX, every byte", DXGI_FORMAT_B8G8R8X8_UNORM, Resource::ShaderList::OpaqueCopy, 257, 256, 0},
        {"BGRX, pitch + 5", DXGI_FORMAT_B8G8R8X8_UNORM, Resource::ShaderList::OpaqueCopy, 67, 4, 5},
        {"BGRX, one pixel", DXGI_FORMAT_B8G8R8X8_UNORM, Resource::ShaderList::OpaqueCopy, 1, 1, 0},
        {"BGRA, every pair", DXGI_FORMAT_B8G8R8A8_UNORM, Resource::ShaderList::Premultiply, 257, 256, 0},
        {"BGRA, pitch + 3", DXGI_FORMAT_B8G8R8A8_UNORM, Resource::ShaderList::Premultiply, 67, 4, 3},
    };
    const int setting[2] = {0, 0};
    const auto lock = service().context->lock();
    for (const Case& c : cases) {
        Media::ImageBuffer image(c.format);
        image.allocate(c.width, c.height, c.width * 4 + c.extraPitch);
        std::memset(image.pixels.data(), 0xa5, image.pixels.size());
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t i = y * c.width + x;
                uint8_t* pixel = image.row(y) + x * 4;
                pixel[0] = uint8_t(i);
                pixel[1] = uint8_t(255 - i);
                pixel[2] = uint8_t(i * 7 + 3);
                pixel[3] = uint8_t(i >> 8);
            }
        }
        Media::ResourceBuffer source;
        source.createFromImageBuffer(image);
        Media::ResourceBuffer drawn(c.width, c.height);
        resources().shaders.general(c.shader).draw(drawn, source, nullptr, nullptr);
        const std::vector<float> expected = halfChannels(drawn);
        const std::vector<float> converted = halfChannels(Media::ResourceBuffer(image, setting));
        ASSERT_EQ(converted.size(), expected.size()) << c.name;
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (converted[i] != expected[i] && ++wrong <= 4) {
                ADD_FAILURE() << c.name << " pixel " << i / 4 << " channel " << i % 4 << ": " << converted[i]
                              << " instead of " << expected[i];
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// A movie's frames, one after another, reuse the pool's textures and the upload memory: once the
// submissions in flight have their memory, decoding makes no GPU object per frame. The frames
// counted wait for their submission each: how many are in flight otherwise depends on the load of
// the software GPU's threads, and a busy machine had one more in flight than the warm-up had.
TEST_F(ResourceConvertTest, DecodedFramesMakeNoGpuObjectPerFrame)
{
    struct Case {
        DXGI_FORMAT format;
        uint32_t width;
        uint32_t height;
    };
    // The 1080p frame's rows need upload blocks larger than the standard ones.
    const Case cases[] = {
        {DXGI_FORMAT_B8G8R8X8_UNORM, 640, 360},
        {DXGI_FORMAT_B8G8R8A8_UNORM, 640, 360},
        {DXGI_FORMAT_YUY2, 640, 360},
        {DXGI_FORMAT_B8G8R8X8_UNORM, 1920, 1080},
    };
    const int setting[2] = {0, 0};
    const auto lock = service().context->lock();
    const auto decodeFrames = [&](const Media::ImageBuffer& image, int count, bool waitForEach) {
        for (int frame = 0; frame < count; ++frame) {
            Media::ResourceBuffer decoded(image, setting);
            if (waitForEach) {
                service().context->finish();
            } else {
                service().context->flush();
            }
        }
    };
    for (const Case& c : cases) {
        auto image = Media::ImageBuffer::create(c.format, c.width, c.height);
        std::memset(image->pixels.data(), 0x40, image->pixels.size());
        decodeFrames(*image, 8, false);
        service().context->finish();
        const Gpu::ContextStatistics before = service().context->statistics();
        decodeFrames(*image, 12, true);
        service().context->finish();
        const Gpu::ContextStatistics& after = service().context->statistics();
        EXPECT_EQ(after.texturesCreated, before.texturesCreated) << int(c.format) << " " << c.width;
        EXPECT_EQ(after.uploadChunksCreated, before.uploadChunksCreated) << int(c.format) << " " << c.width;
    }
}

TEST_F(ResourceConvertTest, RejectsUnsupportedPairs)
{
    const int setting[2] = {0, 0};
    Media::ImageBuffer image(DXGI_FORMAT_R32_FLOAT);
    image.allocate(2, 2, 8);
    EXPECT_NE(errorText([&] { Media::ResourceBuffer decoded(image, setting); }).find("unsupported convert format."),
              std::string::npos);
    Media::RenderBuffer mask(28, {1, 0});
    mask.createTexture2D(2, 2);
    Media::ImageBuffer out(DXGI_FORMAT_YUY2);
    const std::string text = errorText([&] { Media::ResourceConvert().convert(out, mask, 107); });
    EXPECT_NE(text.find("unsupported convert format."), std::string::npos) << text;
    EXPECT_NE(text.find("DXGI format 28 -> 107"), std::string::npos) << text;
}

} // namespace
