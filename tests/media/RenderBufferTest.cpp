/*
 * Checks RenderBuffer's conversions, read-backs and companion buffers on the Direct3D fixture's
 * device. Each test fills a buffer through filled(), which uploads packed rows as a ResourceBuffer
 * and copies that texture into the render target. It then reads results back, through
 * readTextureImage or the buffer's own methods, and compares bytes. Expected bytes are worked by
 * hand from the premultiplied half-float pixels declared below, so changing that table means
 * redoing each case. Errors are matched by the start of their text through the fixture's
 * errorText.
 */
#include "media/RenderBuffer.h"

#include "media/ImageBuffer.h"
#include "media/PendingImageRead.h"
#include "media/TextureReadBack.h"
#include "support/Direct3DFixture.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Packs each float as an IEEE half, low byte first: 1.0 is 0x3C00 and gives the bytes 0x00, 0x3C.
std::vector<uint8_t> halfBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes;
    for (float value : values) {
        const uint16_t half = floatToHalf(value);
        bytes.push_back(uint8_t(half));
        bytes.push_back(uint8_t(half >> 8));
    }
    return bytes;
}

class RenderBufferTest : public Direct3DTest {
protected:
    // A render buffer of the format holding the rows (caller's layout) through a copy.
    std::unique_ptr<Media::RenderBuffer> filled(int format, DXGI_FORMAT imageFormat, uint32_t width, uint32_t height,
                                                uint32_t pixelBytes, const std::vector<uint8_t>& bytes)
    {
        // Rows are packed at width * pixelBytes, so bytes must hold exactly width * height pixels
        // in imageFormat's layout.
        auto image = makeImage(imageFormat, width, height, width * pixelBytes, bytes);
        Media::ResourceBuffer source;
        source.createFromImageBuffer(*image);
        auto buffer = std::make_unique<Media::RenderBuffer>(format, Media::SampleDesc{1, 0});
        buffer->createTexture2D(width, height);
        // The uploaded texture is copied whole into the texture behind the render-target view, so
        // format must match imageFormat and the sizes must agree.
        service().context->copyResource(buffer->createRenderTargetView(), *source.getTexture());
        return buffer;
    }

    std::vector<uint8_t> read(const Media::ResourceBuffer& buffer, uint32_t pixelBytes)
    {
        // Reads the whole texture back and keeps width * pixelBytes bytes of each row.
        auto image = Media::readTextureImage(service(), *buffer.getTexture());
        return imageBytes(*image, image->width * pixelBytes);
    }
};

// Two premultiplied half-float pixels: (0.5, 0.25, 0, 0.5) and opaque (1, 0.75, 0.25, 1), in
// two rows so that a flipped or shifted draw shows.
const std::vector<float> premultiplied = {0.5f, 0.25f, 0, 0.5f, 1, 0.75f, 0.25f, 1, 0, 0, 0, 0, 0.25f, 0.5f, 0, 0.5f};

TEST_F(RenderBufferTest, ImageBuffersInEachFormatConvertWithTheirShader)
{
    // The two-by-two source for every conversion below, in format 10, which the half-float image
    // fills.
    auto buffer = filled(10, DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 2, 8, halfBytes(premultiplied));
    struct Case {
        int format;
        bool straight;
        uint32_t pixelBytes;
        std::vector<uint8_t> expected;
    };
    // Worked from the first pixel: premultiplied 0.5 and 0.25 scale to 127.5 and 63.75, so 128 and
    // 64. Format 87 stores the same colour blue first. Format 88 gets the premultiplied colour and
    // a fourth byte of 255 although straight is asked. Format 65 keeps the four alphas, one byte
    // each, and format 10 returns the source bytes unchanged.
    const Case cases[] = {
        // Straight colour: (0.5, 0.25, 0) / 0.5 = (1, 0.5, 0); empty pixels stay black.
        {28, true, 4, {255, 128, 0, 128, 255, 191, 64, 255, 0, 0, 0, 0, 128, 255, 0, 128}},
        {28, false, 4, {128, 64, 0, 128, 255, 191, 64, 255, 0, 0, 0, 0, 64, 128, 0, 128}},
        {87, true, 4, {0, 128, 255, 128, 64, 191, 255, 255, 0, 0, 0, 0, 0, 255, 128, 128}},
        {88, true, 4, {0, 64, 128, 255, 64, 191, 255, 255, 0, 0, 0, 255, 0, 128, 64, 255}},
        {65, false, 1, {128, 255, 0, 128}},
        {10, false, 8, halfBytes(premultiplied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << (c.straight ? " straight" : ""));
        // Converts through the format's shader, dividing colour by alpha first when straight is
        // set.
        auto image = buffer->createImageBuffer(c.format, c.straight);
        ASSERT_EQ(int(image->format), c.format);
        ASSERT_EQ(image->width, 2u);
        ASSERT_EQ(image->height, 2u);
        const std::vector<uint8_t> bytes = imageBytes(*image, 2 * c.pixelBytes);
        ASSERT_EQ(bytes.size(), c.expected.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Conversions to 8 bits may round a half step either way.
            const int tolerance = c.format == 10 ? 0 : 1;
            EXPECT_LE(std::abs(int(bytes[i]) - int(c.expected[i])), tolerance) << "byte " << i;
        }
    }
}

// A frame given up to its read-back on the software GPU is converted on the CPU: for every half
// value in each channel, and alpha, the bytes must be those of the GPU's conversion draw, bit for
// bit, in each 8-bit format. NaN, whose conversion the GPU leaves undefined, is left out.
TEST_F(RenderBufferTest, FramesGivenUpConvertToTheBytesOfTheGpuDraw)
{
    // 256 x 256 = 65536 pixels, one for each 16-bit value.
    constexpr uint32_t side = 256;
    // A half is NaN when its five exponent bits are all set and its ten mantissa bits are not;
    // infinities have a zero mantissa and stay in the test.
    const auto isNan = [](uint16_t half) { return (half & 0x7c00) == 0x7c00 && (half & 0x3ff) != 0; };
    std::vector<uint16_t> halves(side * side * 4);
    for (uint32_t i = 0; i < side * side; ++i) {
        // Each channel runs through every value, in its own order against the others.
        halves[i * 4] = uint16_t(i);
        // Multiplying by an odd constant is one-to-one modulo 65536, so green and alpha also take
        // every half value once, in scrambled order, and blue runs down through the complement.
        halves[i * 4 + 1] = uint16_t(i * 40503u);
        halves[i * 4 + 2] = uint16_t(~i);
        halves[i * 4 + 3] = uint16_t(i * 25033u + 7);
    }
    std::vector<uint8_t> bytes(halves.size() * 2);
    // Copies the halves in host byte order, which is halfBytes' low-byte-first layout on a
    // little-endian host.
    std::memcpy(bytes.data(), halves.data(), bytes.size());
    const auto lock = service().context->lock();
    for (const int format : {28, 87, 88}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Two identical frames: one is read normally as the reference, the other is given up and
        // may lose its texture.
        auto kept = filled(10, DXGI_FORMAT_R16G16B16A16_FLOAT, side, side, 8, bytes);
        auto givenUp = filled(10, DXGI_FORMAT_R16G16B16A16_FLOAT, side, side, 8, bytes);
        // The kept frame's read is the GPU draw; the given-up read is the CPU conversion compared
        // with it byte for byte.
        const auto drawn = Media::PendingImageRead(*kept, format, false).finish();
        const auto converted =
            Media::PendingImageRead(*givenUp, format, false, Media::PendingImageRead::Frame::GivenUp).finish();
        EXPECT_TRUE(kept->hasTexture());
        EXPECT_FALSE(givenUp->hasTexture()) << "the read took the frame's texture";
        ASSERT_EQ(int(converted->format), format);
        const std::vector<uint8_t> expected = imageBytes(*drawn, side * 4);
        const std::vector<uint8_t> actual = imageBytes(*converted, side * 4);
        ASSERT_EQ(actual.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            // Four halves per pixel and four bytes per 8-bit pixel, so byte i belongs to pixel i /
            // 4; byte 9 checks halves 8 to 11.
            const uint16_t* pixel = &halves[(i / 4) * 4];
            if (isNan(pixel[0]) || isNan(pixel[1]) || isNan(pixel[2]) || isNan(pixel[3])) {
                continue;
            }
            // Only the first four mismatches are printed, but wrong counts all of them, so the
            // check after the loop still fails.
            if (actual[i] != expected[i] && ++wrong <= 4) {
                ADD_FAILURE() << "pixel " << i / 4 << " byte " << i % 4 << " (halves " << std::hex << pixel[0] << ' '
                              << pixel[1] << ' ' << pixel[2] << ' ' << pixel[3] << std::dec << "): " << int(actual[i])
                              << " instead of " << int(expected[i]);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Straight alpha divides on the GPU still: the frame keeps its texture.
    auto straight = filled(10, DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 2, 8, halfBytes(premultiplied));
    Media::PendingImageRead(*straight, 87, true, Media::PendingImageRead::Frame::GivenUp).finish();
    EXPECT_TRUE(straight->hasTexture());
}

TEST_F(RenderBufferTest, ReadBacksKeepTheFormatAndRows)
{
    const std::vector<uint8_t> bgra = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    auto buffer = filled(87, DXGI_FORMAT_B8G8R8A8_UNORM, 3, 2, 4, bgra);
    // readImageBuffer keeps the texture's format; the read-back must equal the uploaded rows.
    auto image = buffer->readImageBuffer();
    EXPECT_EQ(image->format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(imageBytes(*image, 12), bgra);

    // Prefilled with 0xee so that any byte copyToRGBA leaves unwritten shows.
    std::vector<uint8_t> packed(24, 0xee);
    buffer->copyToRGBA(packed.data());
    EXPECT_EQ(packed, bgra);

    // A default RenderBuffer takes the service's pixel format, which copyToRGBA rejects; the
    // message starts with the reason and names the method.
    Media::RenderBuffer frame;
    frame.createTexture2D(3, 2);
    EXPECT_EQ(frame.getFormat(), service().pixelFormat);
    const std::string error = errorText([&] { frame.copyToRGBA(packed.data()); });
    EXPECT_EQ(error.rfind("invalid pixel format.", 0), 0u);
    EXPECT_NE(error.find("Media::RenderBuffer::copyToRGBA()"), std::string::npos);
}

TEST_F(RenderBufferTest, Yuy2ReadBackPacksPairsOfYCbCrPixels)
{
    // Pixels hold Y, Cb, Cr, x; each pair keeps the first pixel's chroma.
    const std::vector<uint8_t> ycbcr = {16, 100, 200, 0, 32, 101, 201, 0, 48,  102, 202, 0, 64,  103, 203, 0,
                                        80, 110, 210, 0, 96, 111, 211, 0, 112, 112, 212, 0, 128, 113, 213, 0};
    auto buffer = filled(28, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 2, 4, ycbcr);
    // Each pair of pixels becomes Y0, Cb0, Y1, Cr0: pixels (16, 100, 200) and (32, 101, 201) give
    // 16, 100, 32, 200, so a four-pixel row is 8 bytes.
    auto image = buffer->readYuy2ImageBuffer();
    EXPECT_EQ(image->format, DXGI_FORMAT_YUY2);
    EXPECT_EQ(imageBytes(*image, 8),
              (std::vector<uint8_t>{16, 100, 32, 200, 48, 102, 64, 202, 80, 110, 96, 210, 112, 112, 128, 212}));

    // The same bytes in format 87 are refused; only format 28 is read as YCbCr.
    auto other = filled(87, DXGI_FORMAT_B8G8R8A8_UNORM, 4, 2, 4, ycbcr);
    EXPECT_EQ(errorText([&] { other->readYuy2ImageBuffer(); }).rfind("invalid pixel format.", 0), 0u);
}

TEST_F(RenderBufferTest, ResourceBufferCopiesOrDrawsOpaque)
{
    auto buffer = filled(10, DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 2, 8, halfBytes(premultiplied));
    // With true the pixels are copied and keep the service's pixel format, matching the source
    // bytes exactly.
    auto copied = buffer->createResourceBuffer(true);
    EXPECT_EQ(copied->getFormat(), service().pixelFormat);
    EXPECT_EQ(read(*copied, 8), halfBytes(premultiplied));

    // The draw keeps colours premultiplied and sets every alpha to 1, so (0.5, 0.25, 0, 0.5)
    // becomes (0.5, 0.25, 0, 1).
    std::vector<float> opaque = premultiplied;
    for (size_t i = 3; i < opaque.size(); i += 4) {
        opaque[i] = 1;
    }
    auto drawn = buffer->createResourceBuffer(false);
    EXPECT_EQ(read(*drawn, 8), halfBytes(opaque));

    // Another format is converted by the draw rather than lost in a copy between formats.
    auto bytes = filled(28, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4, {255, 0, 51, 102});
    // 255, 0, 51 and 102 over 255 give 1, 0, 0.2 and 0.4, compared as halves after the draw into
    // the 8-byte pixel format.
    EXPECT_EQ(read(*bytes->createResourceBuffer(true), 8), halfBytes({1, 0, 0.2f, 0.4f}));
}

TEST_F(RenderBufferTest, CompanionBuffersAreMadeAndClearedOnce)
{
    Media::RenderBuffer frame;
    frame.createTexture2D(3, 2);
    struct Case {
        // Each getter is called through a member pointer so the same checks run on all five
        // companions.
        Media::ResourceBuffer& (Media::RenderBuffer::*get)();
        int format;
        uint32_t pixelBytes;
        std::vector<uint8_t> pixel;
    };
    const std::vector<uint8_t> zero4(4, 0);
    // Depth buffers are format 41 cleared to zero, the transparent buffer takes the pixel format
    // cleared to zero, and the normal buffers are format 10 cleared to (0, 0, 0, -1).
    const Case cases[] = {
        {&Media::RenderBuffer::getDepthBuffer, 41, 4, zero4},
        {&Media::RenderBuffer::getTransparentBuffer, service().pixelFormat, 8, std::vector<uint8_t>(8, 0)},
        {&Media::RenderBuffer::getTransparentDepthBuffer, 41, 4, zero4},
        {&Media::RenderBuffer::getNormalBuffer, 10, 8, halfBytes({0, 0, 0, -1})},
        {&Media::RenderBuffer::getNormalTransparentBuffer, 10, 8, halfBytes({0, 0, 0, -1})},
    };
    for (const Case& c : cases) {
        // The first call makes the companion at the frame's 3 x 2 size and clears it; six pixels
        // are expected.
        Media::ResourceBuffer& first = (frame.*c.get)();
        EXPECT_EQ(first.getFormat(), c.format);
        EXPECT_EQ(first.width, 3u);
        EXPECT_EQ(first.height, 2u);
        std::vector<uint8_t> expected;
        for (int i = 0; i < 6; ++i) {
            expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
        }
        EXPECT_EQ(read(first, c.pixelBytes), expected);

        // Written by a pass, then asked for again: the same buffer, not cleared a second time.
        constexpr float written[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // Writes 0.5 everywhere as a pass would, so a second clear on the next request would show.
        service().context->clearRenderTarget(first.createRenderTargetView(), written);
        const std::vector<uint8_t> afterPass = read(first, c.pixelBytes);
        EXPECT_NE(afterPass, expected);
        EXPECT_EQ(&(frame.*c.get)(), &first);
        EXPECT_EQ(read(first, c.pixelBytes), afterPass);
    }
}

TEST_F(RenderBufferTest, ShadowMapsExistOnlyForLightSlots)
{
    Media::RenderBuffer frame;
    frame.createTexture2D(4, 4);
    // With no light and shadow slot, even index 0 is out of range and throws.
    try {
        frame.getShadowBuffer(0);
        FAIL() << "no exception";
    } catch (const System::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("invalid vector subscript", 0), 0u) << e.what();
    }
    // One light and one empty shadow slot make index 0 valid; the map is made on its first
    // request.
    frame.lights.push_back({});
    frame.shadowBuffers.emplace_back();
    Media::ResourceBuffer& map = frame.getShadowBuffer(0);
    // Format 16 holds two 32-bit floats per texel, 8 bytes, and a new map is cleared to 1.0 in
    // both.
    EXPECT_EQ(map.getFormat(), 16);
    EXPECT_EQ(map.width, uint32_t(shadowSize));
    EXPECT_EQ(map.height, uint32_t(shadowSize));
    std::vector<uint8_t> ones;
    for (int i = 0; i < shadowSize * shadowSize * 2; ++i) {
        const float one = 1;
        ones.insert(ones.end(), reinterpret_cast<const uint8_t*>(&one), reinterpret_cast<const uint8_t*>(&one) + 4);
    }
    EXPECT_EQ(read(map, 8), ones);
    EXPECT_EQ(&frame.getShadowBuffer(0), &map);
    EXPECT_THROW(frame.getShadowBuffer(1), System::Exception);
    EXPECT_THROW(frame.getShadowBuffer(-1), System::Exception);

    // release empties the lights and shadow slots as well as the texture and the size.
    frame.release();
    EXPECT_TRUE(frame.lights.empty());
    EXPECT_TRUE(frame.shadowBuffers.empty());
    EXPECT_FALSE(frame.hasTexture());
    EXPECT_EQ(frame.width, 0u);
}

TEST_F(RenderBufferTest, TextureIsRemadeOnlyWhenTheSizeChanges)
{
    Media::RenderBuffer frame;
    // Both views hand back the one texture object, so its address shows whether it was rebuilt.
    frame.createTexture2D(4, 3);
    Gpu::Texture* first = &frame.createRenderTargetView();
    EXPECT_EQ(&frame.createUnorderedAccessView(), first);
    Media::ResourceBuffer& depth = frame.getDepthBuffer();
    frame.createTexture2D(4, 3);
    EXPECT_EQ(&frame.createRenderTargetView(), first);
    frame.createTexture2D(5, 3);
    EXPECT_EQ(frame.width, 5u);
    EXPECT_EQ(frame.createShaderResourceView().width(), 5u);
    // The companions belong to the frame's 3D passes and are not touched by a resize.
    EXPECT_EQ(&frame.getDepthBuffer(), &depth);

    // Only the pixel format gets an unordered-access view.
    Media::RenderBuffer bytes(28, {1, 0});
    bytes.createTexture2D(2, 2);
    EXPECT_EQ(errorText([&] {
                  bytes.createUnorderedAccessView();
              }).rfind("Direct3D.device->CreateUnorderedAccessView() failed.", 0),
              0u);

    // Format 10 with four samples cannot be created here, and the failed creation leaves no
    // texture.
    Media::RenderBuffer multisampled(10, {4, 0});
    EXPECT_EQ(
        errorText([&] { multisampled.createTexture2D(2, 2); }).rfind("Direct3D.device->CreateTexture2D() failed.", 0),
        0u);
    EXPECT_FALSE(multisampled.hasTexture());
}

} // namespace
