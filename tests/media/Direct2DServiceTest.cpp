/*
 * Tests the Direct2D service singleton and the drawing helpers built on it by rendering into small
 * WIC bitmaps in software and reading the pixels back. BitmapTarget makes a premultiplied BGRA
 * bitmap and a Direct2D render target over it through the singleton's factory, and pixels() copies
 * the bitmap out at 4 bytes per pixel. The fixture holds a SingletonHolder for the whole of each
 * test. The cases cover the holder count, nested draw scopes sharing one draw and clip, outline
 * alignment to pixel centres, text cut to its layout box, ComResource without a generator, and a
 * Direct3D upload of a bitmap drawn by Direct2D.
 */
#include "media/Direct2DService.h"
#include "media/ComResource.h"
#include "media/Direct3DService.h"
#include "media/RenderTarget.h"

#include "system/Exception.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>
#include <wincodec.h>

#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// A Direct2D target drawing into a WIC bitmap, as windows and GPU uploads use it here.
struct BitmapTarget {
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;

    BitmapTarget(UINT width, UINT height)
    {
        EXPECT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_PPV_ARGS(wic.GetAddressOf())));
        EXPECT_HRESULT_SUCCEEDED(wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                                   bitmap.GetAddressOf()));
        // Both sides use 32-bit premultiplied BGRA, and at 96 DPI one device-independent unit is
        // one bitmap pixel, so the coordinates the tests draw with are pixel coordinates.
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
        // The target comes from the singleton's factory, so a Direct2DService must be held before
        // a BitmapTarget is built.
        EXPECT_HRESULT_SUCCEEDED(System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
            bitmap.Get(), properties, target.GetAddressOf()));
    }

    std::vector<uint8_t> pixels(UINT width, UINT height)
    {
        // Callers pass the size given to the constructor: an 8×8 bitmap gives 256 bytes with a
        // stride of 32.
        std::vector<uint8_t> bytes(width * height * 4);
        // A null rectangle copies the whole bitmap, tightly packed row by row.
        EXPECT_HRESULT_SUCCEEDED(bitmap->CopyPixels(nullptr, width * 4, UINT(bytes.size()), bytes.data()));
        return bytes;
    }
};

// The holder member keeps the singleton alive for each test that uses this fixture.
class Direct2DServiceTest : public ::testing::Test {
protected:
    System::SingletonHolder<Media::Direct2DService> holder_;
};

// Opaque colour: alpha is always 1, so each filled pixel reads back with alpha 255.
ComPtr<ID2D1SolidColorBrush> brush(ID2D1RenderTarget* target, float r, float g, float b)
{
    ComPtr<ID2D1SolidColorBrush> result;
    EXPECT_HRESULT_SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(r, g, b, 1), result.GetAddressOf()));
    return result;
}

} // namespace

TEST_F(Direct2DServiceTest, FactoriesAreCreatedAndHoldersCounted)
{
    EXPECT_NE(System::Singleton<Media::Direct2DService>::get().factory.Get(), nullptr);
    EXPECT_NE(System::Singleton<Media::Direct2DService>::get().writeFactory.Get(), nullptr);
    // A second holder made and destroyed inside the nested scope must neither tear down nor
    // replace the instance the fixture holds, so the address stays the same.
    Media::Direct2DService* first = &System::Singleton<Media::Direct2DService>::get();
    {
        System::SingletonHolder<Media::Direct2DService> second;
    }
    EXPECT_EQ(&System::Singleton<Media::Direct2DService>::get(), first);
}

TEST_F(Direct2DServiceTest, NestedDrawScopesShareOneDrawAndClip)
{
    BitmapTarget bitmap(8, 8);
    Media::RenderTarget window;
    window.target = bitmap.target.Get();
    window.drawRect = {0, 0, 8, 8};
    Media::RenderTarget control;
    control.target = window.target;
    control.owner = &window;
    auto red = brush(window.target, 1, 0, 0);
    auto blue = brush(window.target, 0, 0, 1);
    {
        // The window's scope spans its full 8×8 rectangle and, as the test expects, pushes no
        // clip.
        Media::RenderTarget::DrawScope outer(window, 0, 0, 8, 8, true);
        EXPECT_FALSE(outer.pushedClip());
        {
            // The control's scope (2, 2)-(6, 6) clips: its oversized fill below lands only on
            // pixels 2 to 5 on each axis.
            Media::RenderTarget::DrawScope inner(control, 2, 2, 6, 6, false);
            EXPECT_TRUE(inner.pushedClip());
            // The control has no draw of its own: its scope raises its owner's count from 1 to 2
            // and lowers it again when it ends.
            EXPECT_EQ(window.count, 2);
            control.fillRectangle(-10, -10, 100, 100, blue.Get());
        }
        // The control's scope did not end the window's draw.
        EXPECT_EQ(window.count, 1);
        window.fillRectangle(0, 0, 1, 1, red.Get());
    }
    // At 0 the draw has ended, so the bitmap holds the drawn pixels.
    EXPECT_EQ(window.count, 0);
    const std::vector<uint8_t> pixels = bitmap.pixels(8, 8);
    const auto at = [&](int x, int y) { return &pixels[(y * 8 + x) * 4]; };
    // Bytes are in BGRA order: index 2 is red, 0 is blue, 3 is alpha; the test expects alpha 0
    // wherever nothing drew.
    EXPECT_EQ(at(0, 0)[2], 255); // red (BGRA)
    EXPECT_EQ(at(2, 2)[0], 255); // blue inside the clip
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_EQ(at(6, 6)[3], 0); // outside the clip: untouched
    EXPECT_EQ(at(1, 3)[3], 0);
}

TEST_F(Direct2DServiceTest, RectangleOutlinesLieOnPixelCentres)
{
    BitmapTarget bitmap(12, 12);
    Media::RenderTarget window;
    window.target = bitmap.target.Get();
    window.drawRect = {0, 0, 12, 12};
    // The origin (1, 1) moves everything drawn through window by one pixel right and down.
    window.origin = {1, 1};
    auto red = brush(window.target, 1, 0, 0);
    window.beginDraw();
    // A 1-unit stroke centred on the half-pixel line x = 1.5 covers exactly column 1, from 1.0 to
    // 2.0, with no antialiased spill.
    window.drawRectangle(0, 0, 10, 10, red.Get(), 1, nullptr);
    window.endDraw();
    const std::vector<uint8_t> pixels = bitmap.pixels(12, 12);
    const auto alpha = [&](int x, int y) { return pixels[(y * 12 + x) * 4 + 3]; };
    // (0.5, 0.5)-(9.5, 9.5) shifted by the origin: exactly the pixels 1 and 10, nothing beside them.
    EXPECT_EQ(alpha(1, 5), 255);
    EXPECT_EQ(alpha(10, 5), 255);
    EXPECT_EQ(alpha(5, 1), 255);
    // Columns 0 and 2 lie beside the left edge and 11 beyond the right one; any ink there means
    // the stroke straddled a pixel boundary.
    EXPECT_EQ(alpha(0, 5), 0);
    EXPECT_EQ(alpha(2, 5), 0);
    EXPECT_EQ(alpha(11, 5), 0);
}

// A row of full blocks far wider and taller than its layout box shows only inside the box, up to
// its edges: the box given, or reaching the draw rectangle's right and bottom edges.
TEST_F(Direct2DServiceTest, TextShowsOnlyInsideItsLayoutBox)
{
    constexpr int side = 64;
    struct Case {
        int32_t left, top, width, height;
        RECT box; // in bitmap pixels
    };
    // Origin (4, 2); draw rectangle (4, 2)-(44, 34). The text's line is about 19 pixels high.
    const Case cases[] = {{6, 4, 16, 10, {10, 6, 26, 16}}, {6, 20, 0, 0, {10, 22, 44, 34}}};
    Media::Direct2DService& direct2D = System::Singleton<Media::Direct2DService>::get();
    ComPtr<IDWriteTextFormat> format;
    ASSERT_HRESULT_SUCCEEDED(direct2D.writeFactory->CreateTextFormat(
        L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 16.0f,
        L"", format.GetAddressOf()));
    // Without wrapping, the row stays on one line and overflows the box to the right instead of
    // breaking into lines below.
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    // Twelve full-block characters at 16 pixels are far wider than either box, so any ink right of
    // the box would show a missing cut.
    const std::wstring blocks(12, L'\x2588');
    for (const Case& c : cases) {
        // The two cases differ in top, 4 and 20, so it tells them apart in failures.
        SCOPED_TRACE(c.top);
        BitmapTarget bitmap(side, side);
        Media::RenderTarget window;
        window.target = bitmap.target.Get();
        window.drawRect = {4, 2, 40, 32};
        window.origin = {4, 2};
        auto white = brush(window.target, 1, 1, 1);
        window.beginDraw();
        window.drawText(blocks.c_str(), format.Get(), white.Get(), c.left, c.top, c.width, c.height);
        window.endDraw();
        const std::vector<uint8_t> pixels = bitmap.pixels(side, side);
        int outside = 0;
        int lastColumn = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Any nonzero alpha counts as ink, antialiased edges included.
                const bool ink = pixels[(y * side + x) * 4 + 3] != 0;
                const bool inBox = x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom;
                outside += ink && !inBox ? 1 : 0;
                // Ink in the box's last column counted separately shows the text reached the edge
                // instead of stopping short of it.
                lastColumn += ink && inBox && x == c.box.right - 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0);
        // The blocks run on to the box's last column: the edge cut them.
        EXPECT_GT(lastColumn, 4);
    }
}

TEST_F(Direct2DServiceTest, ComResourceWithoutGeneratorThrows)
{
    // Default-built, with no generator set.
    Media::ComResource<ID2D1SolidColorBrush> empty;
    try {
        empty.createResource();
        FAIL() << "no exception";
    } catch (const System::Exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("resource generator not set."), std::string::npos) << text;
        // The message names the function as the compiler spells the template instance, with
        // "struct" before the interface name.
        EXPECT_NE(text.find("Media::ComResource<struct ID2D1SolidColorBrush>::createResource"), std::string::npos)
            << text;
    }
    // The failed creation leaves the resource null.
    EXPECT_EQ(empty.get(), nullptr);
}

TEST_F(Direct2DServiceTest, BitmapDrawnByDirect2DIsUploadedIntoATexture)
{
    // ShadowBufferSize is set because the Direct3D service refuses to start without it.
    Media::Direct3DService::SystemConfig config;
    config.shadowBufferSize = 1024;
    System::IniFile store;
    Media::Direct3DService direct3D(config, store);
    BitmapTarget bitmap(4, 4);
    {
        // The test holds the shared Direct2D draw lock for the whole BeginDraw–EndDraw pair.
        std::lock_guard lock(Media::direct2DDrawLock());
        auto green = brush(bitmap.target.Get(), 0, 1, 0);
        bitmap.target->BeginDraw();
        bitmap.target->FillRectangle(D2D1::RectF(1, 1, 3, 3), green.Get());
        ASSERT_HRESULT_SUCCEEDED(bitmap.target->EndDraw());
    }
    // Size and format match the 4×4 BGRA bitmap, so the upload needs no conversion.
    Gpu::Texture texture(*direct3D.device, {4, 4, Gpu::Format::B8G8R8A8_UNORM, Gpu::BindShaderResource});
    direct3D.uploadBitmap(bitmap.bitmap.Get(), texture);
    // The staging copy lets the CPU map and read what reached the GPU texture.
    Gpu::StagingTexture staging(*direct3D.device, 4, 4, Gpu::Format::B8G8R8A8_UNORM);
    direct3D.context->copyResource(staging, texture);
    const Gpu::MappedTexture mapped = direct3D.context->map(staging);
    const std::vector<uint8_t> expected = bitmap.pixels(4, 4);
    // 64 bytes are 4 × 4 pixels × 4 bytes, compared with WIC's own tightly packed copy of the
    // bitmap.
    EXPECT_EQ(std::vector<uint8_t>(mapped.data, mapped.data + 64), expected);
    // Byte 1 of pixel (1, 1) is green at 255, so the match is not of two empty images.
    EXPECT_EQ(expected[(1 * 4 + 1) * 4 + 1], 255);
}
