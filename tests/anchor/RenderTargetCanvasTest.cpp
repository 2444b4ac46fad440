/*
 * Paints the anchors of one focused point filter onto a 960 by 540 WIC bitmap through a software
 * Direct2D target and RenderTargetCanvas. It then reads the pixels back to check that the ring
 * takes the brush chosen for the "Anchor" key while the inside keeps the black clear colour.
 */
#include "anchor/RenderTargetCanvas.h"
#include "anchor/AnchorFixture.h"
#include "media/Direct2DService.h"
#include "system/Singleton.h"

#include <wincodec.h>

using Microsoft::WRL::ComPtr;
using namespace AnchorTest;

namespace {

class RenderTargetCanvasTest : public AnchorFixture {
protected:
    System::SingletonHolder<Media::Direct2DService> direct2D_;
};

TEST_F(RenderTargetCanvasTest, AnchorsArePaintedWithTheirStyleBrushes)
{
    constexpr UINT width = 960;
    constexpr UINT height = 540;
    ComPtr<IWICImagingFactory> wic;
    ASSERT_HRESULT_SUCCEEDED(
        ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(wic.GetAddressOf())));
    ComPtr<IWICBitmap> bitmap;
    ASSERT_HRESULT_SUCCEEDED(
        wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, bitmap.GetAddressOf()));
    ComPtr<ID2D1RenderTarget> target;
    // A software target writes straight into the WIC bitmap, so CopyPixels below reads exactly
    // what was drawn.
    ASSERT_HRESULT_SUCCEEDED(System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
        bitmap.Get(),
        D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                     D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96,
                                     96),
        target.GetAddressOf()));
    ComPtr<ID2D1SolidColorBrush> red;
    ComPtr<ID2D1SolidColorBrush> blue;
    ASSERT_HRESULT_SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), red.GetAddressOf()));
    ASSERT_HRESULT_SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 1, 1), blue.GetAddressOf()));

    auto filter = std::make_shared<PointFilter>();
    const auto object = addObject(0, 0, 10, filter);
    // A kind-6 point of radius 20 at the centre of the view.
    focus(object);
    render(object, 0);
    show();

    Media::RenderTarget render;
    render.target = target.Get();
    Anchor::RenderTargetCanvas::Resources resources;
    // Only the "Anchor" key yields red and every other key yields blue, so a red ring shows which
    // style key the anchor used.
    resources.brush = [&](const char* key) -> ID2D1Brush* {
        return std::string(key) == "Anchor" ? static_cast<ID2D1Brush*>(red.Get()) : blue.Get();
    };
    Anchor::RenderTargetCanvas canvas(render, resources);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 1));
    control->drawAnchors(canvas);
    // EndDraw reports any drawing failure and has to finish before the bitmap is read.
    ASSERT_HRESULT_SUCCEEDED(target->EndDraw());

    std::vector<uint8_t> pixels(width * height * 4);
    ASSERT_HRESULT_SUCCEEDED(bitmap->CopyPixels(nullptr, width * 4, UINT(pixels.size()), pixels.data()));
    // Premultiplied BGRA stores blue first, so the bytes are reversed into red, green, blue; the
    // point (500, 270) reads from byte (270 * 960 + 500) * 4 = 1038800.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &pixels[(y * width + x) * 4];
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // The ring at radius 20 right of the centre is the brush colour; the inside stays clear.
    const auto ring = pixel(480 + 20, 270);
    // Only red above 100 is required, which leaves room for antialiasing at the ring's edge.
    EXPECT_GT(ring[0], 100);
    EXPECT_EQ(pixel(480, 270), (std::array<int, 3>{0, 0, 0}));
}

} // namespace
