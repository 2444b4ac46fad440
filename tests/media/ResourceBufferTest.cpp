/*
 * Tests ResourceBuffer across the formats in formatCases: uploads from image buffers, clones,
 * region copies, resized canvases, clears, size clamping, view creation, and shared pictures that
 * are copied at their first write. Expected bytes are built on the CPU. pattern gives each pixel
 * distinct bytes, and placedBlock lays a block of them on a canvas of the format's transparent
 * pixels. Each GPU result is read back through read() as packed rows and compared with those
 * vectors, while errors are matched by their leading text through errorText.
 */
#include "media/ResourceBuffer.h"

#include "media/ImageBuffer.h"
#include "media/TextureReadBack.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// One row for each buffer format, paired with the image format that fills it.
struct FormatCase {
    DXGI_FORMAT imageFormat;
    int bufferFormat;
    // Bytes of one pixel in the image rows (a YUY2 pair is 4 bytes for 2 pixels).
    uint32_t pixelBytes;
    // What a transparent pixel reads back as: formats without alpha read it as opaque.
    std::vector<uint8_t> transparent;
    // The clear colour's bytes; empty where the format has no render-target view.
    std::vector<uint8_t> cleared;
};

// Half floats, low byte first: 0.5 is 0x3800 and gives 0x00, 0x38.
std::vector<uint8_t> halves(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float value : values) {
        const uint16_t half = floatToHalf(value);
        bytes.push_back(uint8_t(half));
        bytes.push_back(uint8_t(half >> 8));
    }
    return bytes;
}

// Copies floats in host byte order, the order the 32-bit float formats read back in.
std::vector<uint8_t> floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Values outside 0 to 1 so clamping shows: the float formats keep 0.5, -1 and 2, while A8 keeps
// only alpha, 0.75 * 255 = 191.25, stored as 191.
constexpr float clearColor[4] = {0.5f, -1.0f, 2.0f, 0.75f};

// cleared holds one pixel's bytes: R32G32_FLOAT keeps the first two channels, R32_FLOAT and A8 one
// each.
const FormatCase formatCases[] = {
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 10, 8, std::vector<uint8_t>(8, 0), halves({0.5f, -1.0f, 2.0f, 0.75f})},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 11, 8, std::vector<uint8_t>(8, 0), {}},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 13, 8, std::vector<uint8_t>(8, 0), {}},
    {DXGI_FORMAT_R32G32_FLOAT, 16, 8, std::vector<uint8_t>(8, 0), floats({0.5f, -1.0f})},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 28, 4, std::vector<uint8_t>(4, 0), {}},
    {DXGI_FORMAT_R32_FLOAT, 41, 4, std::vector<uint8_t>(4, 0), floats({0.5f})},
    {DXGI_FORMAT_A8_UNORM, 65, 1, {0}, {191}},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 87, 4, std::vector<uint8_t>(4, 0), {}},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 88, 4, {0, 0, 0, 255}, {}},
    {DXGI_FORMAT_YUY2, 69, 2, std::vector<uint8_t>(2, 0), {}},
};

// Distinct bytes for every pixel; the X byte of BGRX is 255 as the device reads it back.
std::vector<uint8_t> pattern(const FormatCase& c, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes(size_t(width) * height * c.pixelBytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Wraps modulo 256: byte 0 is 3, byte 1 is 10 and byte 37 is 262 - 256 = 6; 7 is odd, so
        // any 256 consecutive bytes differ.
        bytes[i] = uint8_t(i * 7 + 3);
        if (c.bufferFormat == 88 && i % 4 == 3) {
            bytes[i] = 255;
        }
    }
    return bytes;
}

// The w x h block at (x, y) of rows of width pixels, placed at (atX, atY) of a canvas of
// transparent pixels; x, widths and offsets are even so that YUY2 pairs stay whole.
std::vector<uint8_t> placedBlock(const FormatCase& c, const std::vector<uint8_t>& source, uint32_t width, uint32_t x,
                                 uint32_t y, uint32_t w, uint32_t h, uint32_t canvasWidth, uint32_t canvasHeight,
                                 uint32_t atX, uint32_t atY)
{
    // Starts from an all-transparent canvas and copies h rows of w pixels into place; w of 0
    // leaves the canvas all transparent.
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < canvasWidth * canvasHeight; ++i) {
        out.insert(out.end(), c.transparent.begin(), c.transparent.end());
    }
    for (uint32_t row = 0; row < h; ++row) {
        // Offsets are pixels times pixelBytes, so a YUY2 pair counts as two pixels of 2 bytes.
        std::memcpy(&out[(size_t(atY + row) * canvasWidth + atX) * c.pixelBytes],
                    &source[(size_t(y + row) * width + x) * c.pixelBytes], size_t(w) * c.pixelBytes);
    }
    return out;
}

class ResourceBufferTest : public Direct3DTest {
protected:
    std::vector<uint8_t> read(const Media::ResourceBuffer& buffer, const FormatCase& c)
    {
        // Checks that the read-back image reports the buffer's format before packing its rows to
        // width * pixelBytes bytes.
        auto image = Media::readTextureImage(service(), *buffer.getTexture());
        EXPECT_EQ(int(image->format), buffer.getFormat());
        return imageBytes(*image, image->width * c.pixelBytes);
    }
};

TEST_F(ResourceBufferTest, UploadsUnderTheGpuLockRoundTripIntoKeptTexturesOfEveryFormat)
{
    // As a movie's frames arrive on the object worker: each frame reuses the texture the one
    // before gave back, and must read back as its own bytes, never the old ones or zeros.
    constexpr uint32_t width = 6;
    constexpr uint32_t height = 3;
    // The context lock is held across all uploads.
    const auto lock = service().context->lock();
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.bufferFormat);
        for (uint8_t frame = 0; frame < 3; ++frame) {
            std::vector<uint8_t> bytes = pattern(c, width, height);
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (!(c.bufferFormat == 88 && i % 4 == 3)) {
                    // Each frame's bytes shift by 50 so that reading back the previous frame's
                    // bytes fails; the BGRX fourth byte stays 255.
                    bytes[i] = uint8_t(bytes[i] + frame * 50);
                }
            }
            auto image = makeImage(c.imageFormat, width, height, width * c.pixelBytes, bytes);
            Media::ResourceBuffer buffer;
            buffer.createFromImageBuffer(*image);
            EXPECT_EQ(read(buffer, c), bytes) << int(frame);
        }
    }
}

TEST_F(ResourceBufferTest, EveryFormatRoundTripsExactly)
{
    constexpr uint32_t width = 6;
    constexpr uint32_t height = 3;
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.bufferFormat);
        const std::vector<uint8_t> bytes = pattern(c, width, height);
        auto image = makeImage(c.imageFormat, width, height, width * c.pixelBytes, bytes);
        Media::ResourceBuffer buffer;
        buffer.createFromImageBuffer(*image);
        ASSERT_EQ(buffer.getFormat(), c.bufferFormat);
        ASSERT_EQ(buffer.width, width);
        ASSERT_EQ(buffer.height, height);
        EXPECT_EQ(read(buffer, c), bytes);

        // The clone must carry both the format and the pixels.
        auto copy = buffer.clone();
        EXPECT_EQ(copy->getFormat(), c.bufferFormat);
        EXPECT_EQ(read(*copy, c), bytes);

        // A 2 x 2 region from (4, 1), the bottom-right corner of the 6 x 3 source: columns 4 and 5
        // of rows 1 and 2.
        auto region = Media::ResourceBuffer::create(2, 2, c.bufferFormat);
        region->copyRegion(buffer, 4, 1, 2, 2);
        EXPECT_EQ(read(*region, c), placedBlock(c, bytes, width, 4, 1, 2, 2, 2, 2, 0, 0));

        // A 10 x 5 canvas with the source at (2, 1); the rest is the format's transparent pixel.
        auto grown = buffer.createResizedCanvas(10, 5, 2, 1);
        EXPECT_EQ(read(*grown, c), placedBlock(c, bytes, width, 0, 0, width, height, 10, 5, 2, 1));
        // Negative offsets cut: a 4 x 2 canvas showing the source from (2, 1) on.
        auto cut = buffer.createResizedCanvas(4, 2, -2, -1);
        EXPECT_EQ(read(*cut, c), placedBlock(c, bytes, width, 2, 1, 4, 2, 4, 2, 0, 0));

        // Formats without a render-target view fail the clear when it makes the view.
        if (c.cleared.empty()) {
            EXPECT_NE(
                errorText([&] { buffer.clear(clearColor); }).find("Direct3D.device->CreateRenderTargetView() failed."),
                std::string::npos);
        } else {
            buffer.clear(clearColor);
            std::vector<uint8_t> expected;
            for (uint32_t i = 0; i < width * height; ++i) {
                expected.insert(expected.end(), c.cleared.begin(), c.cleared.end());
            }
            EXPECT_EQ(read(buffer, c), expected);
        }
    }
}

TEST_F(ResourceBufferTest, SizesAreClampedAndZeroMakesNoTexture)
{
    struct Case {
        uint32_t width, height;
        bool texture;
        uint32_t expectedWidth, expectedHeight;
    };
    // Zero in either side makes no texture and reports 0 x 0; a side over 16384 is clamped to
    // 16384, including uint32_t(-5), which is just under 2^32 as unsigned.
    const Case cases[] = {
        {0, 0, false, 0, 0},          {0, 10, false, 0, 0},
        {20000, 10, true, 16384, 10}, {uint32_t(-5), 3, true, 16384, 3},
        {7, 16384, true, 7, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Media::ResourceBuffer buffer(c.width, c.height);
        EXPECT_EQ(buffer.hasTexture(), c.texture);
        EXPECT_EQ(buffer.width, c.expectedWidth);
        EXPECT_EQ(buffer.height, c.expectedHeight);
        // Every size keeps the service's pixel format, with or without a texture.
        EXPECT_EQ(buffer.getFormat(), service().pixelFormat);
        if (c.texture) {
            EXPECT_EQ(buffer.getTexture()->width(), c.expectedWidth);
            EXPECT_EQ(buffer.getTexture()->height(), c.expectedHeight);
        }
    }
}

TEST_F(ResourceBufferTest, RegionCopiesOutsideEitherBufferAreRejected)
{
    // formatCases[4] is the R8G8B8A8_UNORM row, format 28 with 4 bytes per pixel; the source is 6
    // x 3 with 24-byte rows.
    const FormatCase& c = formatCases[4];
    auto source = makeImage(c.imageFormat, 6, 3, 24, pattern(c, 6, 3));
    Media::ResourceBuffer buffer;
    buffer.createFromImageBuffer(*source);
    struct Case {
        uint32_t x, y, w, h;
        const char* error;
    };
    // Each destination is 2 x 2: a w or h of 3 overflows it, and x + w or y + h past 6 or 3
    // overflows the source, also when the sum wraps past 2^32.
    const Case cases[] = {
        {5, 0, 2, 2, "invalid copy region."},            // past the source's right edge
        {0, 2, 2, 2, "invalid copy region."},            // past the source's bottom
        {0, 0, 3, 2, "invalid copy region."},            // wider than the destination
        {0, 0, 2, 3, "invalid copy region."},            // taller than the destination
        {uint32_t(-1), 0, 2, 2, "invalid copy region."}, // x + w wraps around
        {0, uint32_t(-2), 2, 2, "invalid copy region."}, // y + h wraps around
        {0, 0, 0, 2, nullptr},                           // empty: nothing to do
        {4, 1, 2, 2, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y << ", " << k.w << ", " << k.h);
        // A new destination per case, so an earlier copy cannot change the next one.
        auto destination = Media::ResourceBuffer::create(2, 2, 28);
        const std::string error = errorText([&] { destination->copyRegion(buffer, k.x, k.y, k.w, k.h); });
        if (k.error == nullptr) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error.rfind(k.error, 0), 0u) << error;
            // The message names the method after a [Place] line.
            EXPECT_NE(error.find("[Place]\nMedia::ResourceBuffer::copyRegion()"), std::string::npos) << error;
        }
    }

    auto otherFormat = Media::ResourceBuffer::create(2, 2, 87);
    // Source and destination formats must match.
    EXPECT_EQ(errorText([&] { otherFormat->copyRegion(buffer, 0, 0, 2, 2); }).rfind("invalid pixel format.", 0), 0u);
    Media::ResourceBuffer empty;
    // A default buffer has no texture to copy into, reported as a region error.
    EXPECT_EQ(errorText([&] { empty.copyRegion(buffer, 0, 0, 1, 1); }).rfind("invalid copy region.", 0), 0u);

    // A destination larger than the region takes it at its top-left corner.
    auto larger = Media::ResourceBuffer::create(4, 4, 28);
    // The 2 x 2 block from (2, 1) lands at (0, 0) of the 4 x 4 buffer; the rest stays transparent.
    larger->copyRegion(buffer, 2, 1, 2, 2);
    EXPECT_EQ(read(*larger, c), placedBlock(c, pattern(c, 6, 3), 6, 2, 1, 2, 2, 4, 4, 0, 0));
}

TEST_F(ResourceBufferTest, ResizedCanvasDropsWhatFallsOutside)
{
    const FormatCase& c = formatCases[4];
    const std::vector<uint8_t> bytes = pattern(c, 20, 20);
    auto image = makeImage(c.imageFormat, 20, 20, 80, bytes);
    Media::ResourceBuffer buffer;
    buffer.createFromImageBuffer(*image);

    // Offset (-10, -10) puts the source's bottom-right quarter at the canvas's top-left.
    auto shifted = buffer.createResizedCanvas(20, 20, -10, -10);
    EXPECT_EQ(read(*shifted, c), placedBlock(c, bytes, 20, 10, 10, 10, 10, 20, 20, 0, 0));
    // Offsets that move the source wholly off the canvas leave it transparent, built here as a 0 x
    // 0 block.
    auto beyond = buffer.createResizedCanvas(20, 20, 30, 0);
    EXPECT_EQ(read(*beyond, c), placedBlock(c, bytes, 20, 0, 0, 0, 0, 20, 20, 0, 0));
    auto above = buffer.createResizedCanvas(20, 20, 0, -25);
    EXPECT_EQ(read(*above, c), placedBlock(c, bytes, 20, 0, 0, 0, 0, 20, 20, 0, 0));
    // Shifted right and down, the part past the canvas edge is cut off rather than the whole copy lost.
    auto overhang = buffer.createResizedCanvas(20, 20, 6, 8);
    // Offset (6, 8) leaves 20 - 6 = 14 columns and 20 - 8 = 12 rows of the source inside the
    // canvas.
    EXPECT_EQ(read(*overhang, c), placedBlock(c, bytes, 20, 0, 0, 14, 12, 20, 20, 6, 8));
}

TEST_F(ResourceBufferTest, CopyFromRgbaFillsOnlyAnEmptyBufferInAnEightBitFormat)
{
    const std::vector<uint8_t> pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // Formats 28 and 87 take the bytes as given, so both read back unchanged with 4 bytes per
    // pixel.
    for (int format : {28, 87}) {
        Media::ResourceBuffer buffer;
        buffer.copyFromRGBA(format, pixels.data(), 3, 2);
        EXPECT_EQ(buffer.getFormat(), format);
        EXPECT_EQ(buffer.width, 3u);
        EXPECT_EQ(buffer.height, 2u);
        EXPECT_EQ(read(buffer, formatCases[4]), pixels);
    }

    // A buffer constructed with a size already has a texture and is refused.
    Media::ResourceBuffer sized(2, 2);
    const std::string allocated = errorText([&] { sized.copyFromRGBA(28, pixels.data(), 3, 2); });
    EXPECT_EQ(allocated.rfind("already allocated resource buffer.", 0), 0u);
    EXPECT_NE(allocated.find("Media::ResourceBuffer::copyFromRGBA()"), std::string::npos);
    Media::ResourceBuffer empty;
    // Format 10 is not an 8-bit format and is refused.
    EXPECT_EQ(errorText([&] { empty.copyFromRGBA(10, pixels.data(), 3, 2); }).rfind("invalid pixel format.", 0), 0u);

    // A size the device refuses leaves the buffer empty, so it can be filled afterwards.
    EXPECT_EQ(errorText([&] {
                  // A width of 20000 fails at texture creation here instead of being clamped as
                  // the size constructor clamps it.
                  empty.copyFromRGBA(28, pixels.data(), 20000, 1);
              }).rfind("Direct3D.device->CreateTexture2D() failed.", 0),
              0u);
    EXPECT_FALSE(empty.hasTexture());
    // After the failure the same buffer accepts a valid upload.
    empty.copyFromRGBA(28, pixels.data(), 3, 2);
    EXPECT_EQ(read(empty, formatCases[4]), pixels);
}

TEST_F(ResourceBufferTest, ViewsFollowTheFormatsBindFlags)
{
    struct Case {
        int format;
        bool writable;
    };
    // Formats 10, 65, 41 and 16 get render-target and unordered-access views, 28, 87 and 11
    // neither; every format's shader-resource view is its texture.
    const Case cases[] = {{10, true}, {65, true}, {41, true}, {16, true}, {28, false}, {87, false}, {11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto buffer = Media::ResourceBuffer::create(2, 2, c.format);
        EXPECT_EQ(&buffer->createShaderResourceView(), buffer->getTexture());
        EXPECT_EQ(errorText([&] { buffer->createRenderTargetView(); }).empty(), c.writable);
        const std::string uav = errorText([&] { buffer->createUnorderedAccessView(); });
        EXPECT_EQ(uav.empty(), c.writable);
        if (!c.writable) {
            EXPECT_EQ(uav.rfind("Direct3D.device->CreateUnorderedAccessView() failed.", 0), 0u);
        }
    }
    Media::ResourceBuffer empty;
    // A buffer with no texture cannot make a shader-resource view.
    EXPECT_EQ(errorText([&] {
                  empty.createShaderResourceView();
              }).rfind("Direct3D.device->CreateShaderResourceView() failed.", 0),
              0u);
}

TEST_F(ResourceBufferTest, ASharedPictureIsReadInPlaceAndCopiedAtItsFirstWrite)
{
    // A cached picture handed to an object: the share reads the cache's texture, and whatever
    // writes into it gets a copy first, so the cache keeps its picture.
    constexpr uint32_t width = 4;
    constexpr uint32_t height = 2;
    // The half-float row has a clear value, so both clear cases have expected bytes.
    const FormatCase& c = formatCases[0];
    const std::vector<uint8_t> bytes = pattern(c, width, height);
    std::vector<uint8_t> cleared;
    for (uint32_t i = 0; i < width * height; ++i) {
        cleared.insert(cleared.end(), c.cleared.begin(), c.cleared.end());
    }
    std::vector<uint8_t> blockCopied = bytes;
    // Expected result of copying pixels 2 and 3 of row 0 onto pixels 0 and 1.
    std::memcpy(blockCopied.data(), bytes.data() + 2 * c.pixelBytes, 2 * c.pixelBytes);
    struct Case {
        const char* write;
        std::function<void(Media::ResourceBuffer&)> apply;
        const std::vector<uint8_t>* expected;
    };
    const Case cases[] = {
        {"render-target view", [](Media::ResourceBuffer& b) { b.createRenderTargetView(); }, &bytes},
        {"unordered-access view", [](Media::ResourceBuffer& b) { b.createUnorderedAccessView(); }, &bytes},
        {"texture to write", [](Media::ResourceBuffer& b) { b.getTexture(); }, &bytes},
        {"clear through the view",
         [this](Media::ResourceBuffer& b) {
             service().context->clearRenderTarget(b.createRenderTargetView(), clearColor);
         },
         &cleared},
        {"clear", [](Media::ResourceBuffer& b) { b.clear(clearColor); }, &cleared},
        // Its own top-left pair from the pair beside it: the copy must hold the picture first.
        {"region copy from itself", [](Media::ResourceBuffer& b) { b.copyRegion(b, 2, 0, 2, 1); }, &blockCopied},
    };
    const auto lock = service().context->lock();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.write);
        auto source = std::make_shared<Media::ResourceBuffer>();
        source->createFromImageBuffer(*makeImage(c.imageFormat, width, height, width * c.pixelBytes, bytes));
        // std::as_const selects the const getTexture, which reads without counting as a write; the
        // non-const one counts, as the third case shows.
        const Gpu::Texture* cached = std::as_const(*source).getTexture();
        std::unique_ptr<Media::ResourceBuffer> share = Media::ResourceBuffer::share(source);
        std::unique_ptr<Media::ResourceBuffer> shareOfShare =
            Media::ResourceBuffer::share(std::shared_ptr<const Media::ResourceBuffer>(std::move(share)));
        // The cache may drop its entry meanwhile: the share keeps the picture.
        const std::shared_ptr<const Media::ResourceBuffer> kept = source;
        source.reset();
        ASSERT_TRUE(shareOfShare->isShared());
        EXPECT_EQ(shareOfShare->width, width);
        EXPECT_EQ(shareOfShare->height, height);
        EXPECT_EQ(&shareOfShare->createShaderResourceView(), cached);
        EXPECT_EQ(read(*shareOfShare, c), bytes);
        // The first write must copy the picture into a texture of its own before writing.
        row.apply(*shareOfShare);
        EXPECT_FALSE(shareOfShare->isShared());
        EXPECT_NE(&shareOfShare->createShaderResourceView(), cached);
        EXPECT_EQ(read(*shareOfShare, c), *row.expected);
        // The cached picture, held by kept, is unchanged by the write.
        EXPECT_EQ(read(*kept, c), bytes);
        // A clone reads the share's own picture.
        EXPECT_EQ(read(*shareOfShare->clone(), c), *row.expected);
    }
    auto empty = std::make_shared<const Media::ResourceBuffer>();
    // Sharing an empty buffer gives an empty share.
    EXPECT_FALSE(Media::ResourceBuffer::share(empty)->hasTexture());
}

} // namespace
