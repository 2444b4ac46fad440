/*
 * Exercises the Direct2D render target that draws into a ResourceBuffer, and the captures that
 * read a RenderBuffer back as 8-bit pixels. Drawing happens inside a DrawScope, which holds the
 * shared Direct2D draw lock for its lifetime. Results are read back as floats through Picture and
 * compared with colours composited by hand with the premultiplied over rule, result = source +
 * destination * (1 - source alpha). Captures are checked for clamping, row pitch and area-averaged
 * scaling, and the smoothing multiple's limits are checked without a device.
 */
#include "media/RenderTargetDirect3D.h"

#include "media/Direct2DService.h"
#include "media/ImageBufferCapture.h"
#include "media/RenderBuffer.h"
#include "media/TextureReadBack.h"
#include "support/Direct2DFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

class RenderTargetDirect3DTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }

    // Made from the shared Direct2D factory; a failure is recorded but not fatal, so the test goes
    // on with a null geometry.
    ComPtr<ID2D1RectangleGeometry> square(float left, float top, float right, float bottom)
    {
        ComPtr<ID2D1RectangleGeometry> geometry;
        EXPECT_HRESULT_SUCCEEDED(System::Singleton<Media::Direct2DService>::get().factory->CreateRectangleGeometry(
            {left, top, right, bottom}, &geometry));
        return geometry;
    }
    ComPtr<ID2D1SolidColorBrush> brush(Media::RenderTargetDirect3D& target, D2D1_COLOR_F color)
    {
        ComPtr<ID2D1SolidColorBrush> result;
        EXPECT_HRESULT_SUCCEEDED(target.get()->CreateSolidColorBrush(color, &result));
        return result;
    }
};

// A tolerance of 1/128 allows about two steps of an 8-bit channel (2/255) in each channel.
void expectPixel(const Picture& picture, int x, int y, std::array<float, 4> expected)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(picture.at(x, y)[i], expected[i], 1.0f / 128) << "at " << x << "," << y << " channel " << i;
    }
}

} // namespace

TEST_F(RenderTargetDirect3DTest, GeometryIsCompositedOverTheBufferPremultiplied)
{
    // A 32 x 16 buffer in the default format, cleared to half-transparent blue, premultiplied.
    Media::ResourceBuffer buffer(32, 16);
    const float blue[4] = {0, 0, 0.5f, 0.5f};
    buffer.clear(blue);
    auto target = buffer.getSurface();
    {
        // Brushes and draws are made inside the scope; the read-back waits until the scope has
        // closed.
        Media::RenderTargetDirect3D::DrawScope scope(*target);
        auto fill = brush(*target, D2D1::ColorF(1, 0, 0, 0.5f));
        auto stroke = brush(*target, D2D1::ColorF(0, 1, 0, 1));
        // Fill only at (2..8); stroke 2 wide and fill at (18..28).
        target->drawGeometry(square(0, 0, 6, 6).Get(), fill.Get(), 2, 2, stroke.Get(), 0, nullptr);
        target->drawGeometry(square(0, 0, 10, 10).Get(), fill.Get(), 18, 3, stroke.Get(), 2, nullptr);
        // A 4 x 4 square at (10, 10) with a 2-wide stroke and no fill: the stroke straddles the
        // edge over 9 to 11, so (10, 12) is green and (12, 12) inside stays blue.
        target->drawGeometry(square(0, 0, 4, 4).Get(), nullptr, 10, 10, stroke.Get(), 2, nullptr);
    }
    const Picture picture(buffer);
    // Half-transparent red over half-transparent blue: premultiplied (0.5, 0, 0.25, 0.75).
    expectPixel(picture, 4, 4, {0.5f, 0, 0.25f, 0.75f});
    expectPixel(picture, 1, 1, {0, 0, 0.5f, 0.5f});
    // The fill covers the inner half of the outline; the outer half stays green.
    expectPixel(picture, 17, 8, {0, 1, 0, 1});
    // Half-transparent red fill over the green stroke: (0.5, 0, 0, 0.5) + (0, 1, 0, 1) * 0.5 =
    // (0.5, 0.5, 0, 1).
    expectPixel(picture, 18, 8, {0.5f, 0.5f, 0, 1});
    expectPixel(picture, 23, 8, {0.5f, 0, 0.25f, 0.75f});
    // Outline without fill: the inside keeps the buffer.
    expectPixel(picture, 10, 12, {0, 1, 0, 1});
    expectPixel(picture, 12, 12, {0, 0, 0.5f, 0.5f});
}

TEST_F(RenderTargetDirect3DTest, ThrowingDrawEndsTheDrawAndLeavesTheLock)
{
    Media::ResourceBuffer buffer(8, 8);
    const float clear[4] = {0, 0, 0, 0};
    buffer.clear(clear);
    auto target = buffer.getSurface();
    // The scope is destroyed during unwinding, which must end the draw and release the lock.
    EXPECT_THROW(
        {
            Media::RenderTargetDirect3D::DrawScope scope(*target);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    // Released on unwinding: another thread can take it (the lock is recursive for its holder).
    bool taken = false;
    // A recursive lock is granted again to the thread holding it, so only another thread shows it
    // is free; join makes taken safe to read.
    std::thread([&] {
        taken = Media::direct2DDrawLock().try_lock();
        if (taken) {
            Media::direct2DDrawLock().unlock();
        }
    }).join();
    ASSERT_TRUE(taken);
    // The target still draws afterwards.
    {
        Media::RenderTargetDirect3D::DrawScope scope(*target);
        // Clearing to white afterwards shows the target was not left inside a draw.
        target->get()->Clear(D2D1::ColorF(1, 1, 1, 1));
    }
    expectPixel(Picture(buffer), 3, 3, {1, 1, 1, 1});
}

TEST_F(RenderTargetDirect3DTest, CaptureQuantisesClampedPremultipliedValuesWithStagingPitch)
{
    Media::RenderBuffer frame;
    // A 1 x 3 frame in the default format holding out-of-range values, copied in from a cleared
    // ResourceBuffer.
    frame.createTexture2D(1, 3);
    Media::ResourceBuffer source(1, 3);
    const float color[4] = {2.0f, 0.5f, -1.0f, 0.5f};
    source.clear(color);
    service().context->copyResource(frame.createRenderTargetView(), *source.getTexture());

    // Capturing to 8-bit RGBA clamps 2.0 to 255 and -1.0 to 0, and 0.5 gives 127.5, which rounds
    // to 128.
    Media::ImageBufferCapture capture;
    capture.capture(frame);

    Media::RenderBuffer rgba(28, {1, 0});
    rgba.createTexture2D(1, 3);
    // The row pitch a staging copy of a 1 x 3 RGBA texture gets; the capture must keep its rows at
    // that pitch instead of packing them to 4 bytes.
    uint32_t stagingPitch = 0;
    Media::readTexture(service(), rgba.createRenderTargetView(),
                       [&](const Gpu::MappedTexture& rows) { stagingPitch = rows.rowPitch; });
    capture.read([&](const Media::ImageBuffer& image) {
        EXPECT_EQ(image.format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(image.width, 1u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.pitch, stagingPitch);
        for (uint32_t y = 0; y < 3; ++y) {
            const uint8_t* p = image.row(y);
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 128);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 128);
        }
    });
}

// The preview reads played frames back at the size it shows them: the GPU's scaled picture
// against the area average of the frame's pixels that each picture pixel covers, on the CPU.
TEST_F(RenderTargetDirect3DTest, AScaledCaptureIsTheAreaAverageOfTheFrame)
{
    // A 96 x 54 frame: red ramps with x, green with y, and blue steps every 12 columns, so
    // averaging errors show at hard edges.
    constexpr uint32_t w = 96;
    constexpr uint32_t h = 54;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = (x / 12) % 2 ? 200 : 20; // hard edges every 12 pixels
            p[3] = 255;
        }
    }
    Media::ResourceBuffer source;
    source.copyFromRGBA(DXGI_FORMAT_R8G8B8A8_UNORM, pixels.data(), w, h);
    Media::RenderBuffer frame(DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0});
    frame.createTexture2D(w, h);
    service().context->copyResource(frame.createRenderTargetView(), *source.getTexture());

    struct Case {
        uint32_t fitWidth, fitHeight;
        uint32_t width, height; // read back
    };
    // 40 x 40 keeps the 96:54 aspect, 54 * 40 / 96 = 22.5 rounding to 23 rows; 48 x 27 is exactly
    // half; a larger box or 0 x 0 leaves the frame at its own size.
    for (const Case c : {Case{40, 40, 40, 23}, Case{48, 27, 48, 27}, Case{200, 200, w, h}, Case{0, 0, w, h}}) {
        Media::ImageBufferCapture capture;
        capture.capture(frame, c.fitWidth, c.fitHeight);
        const Media::ImageBufferCapture::Frame shot = capture.share();
        ASSERT_TRUE(shot.image);
        EXPECT_EQ(shot.frameWidth, w);
        EXPECT_EQ(shot.frameHeight, h);
        ASSERT_EQ(shot.image->width, c.width) << c.fitWidth;
        ASSERT_EQ(shot.image->height, c.height) << c.fitWidth;
        // Source pixels per target pixel along each axis; 2 and 2 for 48 x 27.
        const double rx = double(w) / c.width;
        const double ry = double(h) / c.height;
        double total = 0.0;
        int worst = 0;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                // Each source pixel weighs with the part of it the target pixel's footprint covers.
                double sum[4] = {};
                double weight = 0.0;
                for (uint32_t sy = 0; sy < h; ++sy) {
                    // Overlap of source row sy with the target row's span from y * ry to (y + 1) *
                    // ry; with ry = 2 and y = 3, rows 6 and 7 overlap by 1 and all others by zero
                    // or less.
                    const double oy = std::min(double(sy + 1), (y + 1) * ry) - std::max(double(sy), y * ry);
                    // oy > 0 in the condition skips whole rows that do not overlap.
                    for (uint32_t sx = 0; sx < w && oy > 0; ++sx) {
                        const double ox = std::min(double(sx + 1), (x + 1) * rx) - std::max(double(sx), x * rx);
                        if (ox > 0) {
                            for (int k = 0; k < 4; ++k) {
                                sum[k] += ox * oy * pixels[(size_t(sy) * w + sx) * 4 + k];
                            }
                            weight += ox * oy;
                        }
                    }
                }
                const uint8_t* got = shot.image->row(y) + x * 4;
                for (int k = 0; k < 4; ++k) {
                    // Compared with the weighted mean rounded to the nearest byte.
                    const int difference = std::abs(int(got[k]) - int(std::lround(sum[k] / weight)));
                    worst = std::max(worst, difference);
                    total += difference;
                }
            }
        }
        const double mean = total / (double(c.width) * c.height * 4);
        // At full size each footprint is one whole pixel, so the capture must equal the frame.
        if (c.width == w) {
            EXPECT_EQ(worst, 0) << "a frame that fits is read back as it is";
        } else {
            EXPECT_LE(mean, 3.0) << c.fitWidth;
            EXPECT_LE(worst, 60) << c.fitWidth << ": only where a pixel straddles a hard edge";
        }
    }
}

TEST_F(RenderTargetDirect3DTest, PlacedPixelsStackWithDirect2DDrawsInTheirOrder)
{
    // Pixels placed before any Direct2D draw gather without a Direct2D target; the first draw
    // takes them under it, and pixels placed after it go over it. Each row of cases is a draw
    // scope over a buffer of half-transparent blue; the expected pixels are "over" by hand.
    struct Step {
        bool direct2D;
        int x, y, size;
        std::array<float, 4> color; // premultiplied
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::array<float, 4> red{0.5f, 0, 0, 0.5f}, green{0, 1, 0, 1}, white{1, 1, 1, 1};
    const Case cases[] = {
        {"pixels only", {{false, 2, 2, 6, red}, {false, 5, 5, 6, green}}},
        {"pixels then a draw", {{false, 2, 2, 6, red}, {true, 5, 5, 6, green}}},
        {"a draw between pixels", {{false, 2, 2, 6, red}, {true, 5, 5, 6, green}, {false, 7, 3, 6, white}}},
        {"pixels reaching past the edges", {{false, -3, -2, 8, red}, {false, 12, 10, 8, green}}},
        {"nothing drawn", {}},
    };
    constexpr int width = 16, height = 14;
    const std::array<float, 4> blue{0, 0, 0.5f, 0.5f};
    // Smoothed, whole pixels land on whole blocks of the larger bitmap (where Direct2D draws
    // aliased) and average back to themselves.
    for (const auto edges : {Media::RenderTargetDirect3D::Edges::asDrawn, Media::RenderTargetDirect3D::Edges::smoothed})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (edges == Media::RenderTargetDirect3D::Edges::smoothed ? ", smoothed" : ""));
            Media::ResourceBuffer buffer(width, height);
            buffer.clear(blue.data());
            std::vector<std::array<float, 4>> expected(size_t(width) * height, blue);
            // A new target for each case and edge mode, over a freshly cleared buffer.
            auto target = std::make_unique<Media::RenderTargetDirect3D>(buffer, edges);
            {
                Media::RenderTargetDirect3D::DrawScope scope(*target);
                for (const Step& step : c.steps) {
                    const std::array<float, 4>& k = step.color;
                    if (step.direct2D) {
                        // Brushes take straight colour, so the premultiplied step colour is
                        // divided by its alpha: red (0.5, 0, 0, 0.5) becomes (1, 0, 0, 0.5).
                        auto fill = brush(*target, D2D1::ColorF(k[0] / k[3], k[1] / k[3], k[2] / k[3], k[3]));
                        target->drawGeometry(square(0, 0, float(step.size), float(step.size)).Get(), fill.Get(),
                                             float(step.x), float(step.y), nullptr, 0, nullptr);
                    } else {
                        // Rounds to the nearest byte: 0.5 gives 127.5, so 128.
                        const auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
                        // BGRA with blue in the low byte, which a little-endian host stores as B,
                        // G, R, A.
                        const uint32_t bgra = byte(k[2]) | byte(k[1]) << 8 | byte(k[0]) << 16 | byte(k[3]) << 24;
                        const std::vector<uint32_t> pixels(size_t(step.size) * step.size, bgra);
                        target->drawPixels(step.x, step.y, uint32_t(step.size), uint32_t(step.size), pixels.data());
                    }
                    // Each square is clipped to the buffer: at (-3, -2) with size 8 only columns 0
                    // to 4 and rows 0 to 5 are covered.
                    for (int y = std::max(step.y, 0); y < std::min(step.y + step.size, height); ++y) {
                        for (int x = std::max(step.x, 0); x < std::min(step.x + step.size, width); ++x) {
                            std::array<float, 4>& p = expected[size_t(y) * width + x];
                            for (int i = 0; i < 4; ++i) {
                                // Premultiplied over, worked for red over blue: (0.5 + 0 * 0.5, 0,
                                // 0 + 0.5 * 0.5, 0.5 + 0.5 * 0.5) = (0.5, 0, 0.25, 0.75).
                                p[size_t(i)] = k[size_t(i)] + p[size_t(i)] * (1 - k[3]);
                            }
                        }
                    }
                }
            }
            const Picture picture(buffer);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Every pixel is compared, so pixels outside all squares must still read as
                    // the original blue.
                    expectPixel(picture, x, y, expected[size_t(y) * width + x]);
                }
            }
        }
}

// A smoothed target's bitmap stays within its pixel and side bounds, whatever the buffer's size.
TEST(RenderTargetSmoothingTest, TheMultipleShrinksForLargeBuffers)
{
    struct Case {
        uint32_t width, height, multiple;
    };
    // 256 x 256 is the largest square that keeps 4, 257 x 256 drops to 3; a single row keeps 4 up
    // to 2048 wide, 3 at 2049, 2 at 4096 and 1 beyond; a zero size keeps 4 and the largest sizes
    // give 1.
    const Case cases[] = {
        {1, 1, 4},     {64, 64, 4},     {256, 256, 4},       {257, 256, 3},
        {512, 512, 2}, {513, 512, 1},   {2048, 1, 4},        {2049, 1, 3},
        {4096, 1, 2},  {4097, 1, 1},    {8192, 1, 1},        {1, 16384, 1},
        {0, 0, 4},     {1920, 1080, 1}, {0xffffffffu, 1, 1}, {0xffffffffu, 0xffffffffu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const uint32_t multiple = Media::RenderTargetDirect3D::smoothingMultiple(c.width, c.height);
        EXPECT_EQ(multiple, c.multiple);
        if (multiple > 1) {
            // Products are taken in 64 bits so that the largest cases do not wrap before they are
            // compared.
            EXPECT_LE(uint64_t(c.width) * c.height * multiple * multiple,
                      Media::RenderTargetDirect3D::maxSmoothedPixels);
            EXPECT_LE(uint64_t(std::max(c.width, c.height)) * multiple, Media::RenderTargetDirect3D::maxSmoothedSide);
        }
    }
}
