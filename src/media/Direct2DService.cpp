/*
 * Creates the multi-threaded Direct2D factory and the shared DirectWrite factory, then registers
 * the font manager's fonts from a settings store. A round stroke style and two probes of how
 * Direct2D draws are each made on first call only, and their results are kept for later calls. The
 * probes run while holding the process-wide draw lock.
 */
#include "media/Direct2DService.h"

#include "media/ImageService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

namespace Media {

std::recursive_mutex& direct2DDrawLock()
{
    // A function-local static is built on first call, so every caller shares one lock; because it
    // is recursive, a thread already holding it can take it again.
    static std::recursive_mutex lock;
    return lock;
}

namespace {

constexpr const char* place = "Media::Direct2DService::Direct2DService";

} // namespace

namespace {

// The main settings store once the setting service runs; before it (tests) the service's own.
System::IniFile* mainStore()
{
    // Before the setting service exists this is null, and the constructor then falls back to the
    // service's own store.
    auto* settings = System::Singleton<Setting::SettingService>::find();
    return settings != nullptr ? &settings->getMainStore() : nullptr;
}

// A pixel filled by a gradient whose stops are both white at half opacity: premultiplied, its
// colour is half. A probe that cannot draw counts as the documented behaviour.
bool drawsPremultipliedStops(ID2D1Factory1* factory)
{
    using Microsoft::WRL::ComPtr;
    const ComPtr<IWICBitmap> bitmap = ImageService::get().createBitmap(1, 1);
    // Both probes draw in software into a WIC bitmap, premultiplied B, G, R, A at 96 DPI, so the
    // result can be read back from memory.
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, D2D1::ColorF(1.0f, 1.0f, 1.0f, 0.5f)},
                                        {1.0f, D2D1::ColorF(1.0f, 1.0f, 1.0f, 0.5f)}};
    ComPtr<ID2D1RenderTarget> target;
    ComPtr<ID2D1GradientStopCollection> collection;
    ComPtr<ID2D1LinearGradientBrush> brush;
    // If any step fails, the probe reports the documented behaviour, true, rather than throwing.
    if (!bitmap || FAILED(factory->CreateWicBitmapRenderTarget(bitmap.Get(), &properties, &target)) ||
        FAILED(target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        FAILED(target->CreateLinearGradientBrush({{0.0f, 0.0f}, {1.0f, 0.0f}}, collection.Get(), &brush))) {
        return true;
    }
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    target->FillRectangle(D2D1::RectF(0.0f, 0.0f, 1.0f, 1.0f), brush.Get());
    ComPtr<IWICBitmapLock> lock;
    const WICRect all{0, 0, 1, 1};
    UINT size = 0;
    BYTE* pixel = nullptr;
    // Fewer than 4 locked bytes is not a whole pixel. The byte compared below is blue, and 192
    // lies between the two expected values.
    if (FAILED(target->EndDraw()) || FAILED(bitmap->Lock(&all, WICBitmapLockRead, &lock)) ||
        FAILED(lock->GetDataPointer(&size, &pixel)) || size < 4) {
        return true;
    }
    // About 128 premultiplied, 255 as given.
    return pixel[0] < 192;
}

// A triangle whose long edge crosses 8 x 8 pixels at a slant: anti-aliased, pixels on that edge
// are partly covered. A probe that cannot draw counts as the documented behaviour.
bool drawsAntialiasedEdges(ID2D1Factory1* factory)
{
    using Microsoft::WRL::ComPtr;
    constexpr UINT size = 8;
    const ComPtr<IWICBitmap> bitmap = ImageService::get().createBitmap(size, size);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    ComPtr<ID2D1RenderTarget> target;
    ComPtr<ID2D1SolidColorBrush> brush;
    ComPtr<ID2D1PathGeometry> triangle;
    ComPtr<ID2D1GeometrySink> sink;
    if (!bitmap || FAILED(factory->CreateWicBitmapRenderTarget(bitmap.Get(), &properties, &target)) ||
        FAILED(target->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f), &brush)) ||
        FAILED(factory->CreatePathGeometry(&triangle)) || FAILED(triangle->Open(&sink))) {
        return true;
    }
    sink->BeginFigure({0.0f, 0.0f}, D2D1_FIGURE_BEGIN_FILLED);
    // The corners are (0, 0), (8, 0) and (0, 5.6), so the long edge from (8, 0) to (0, 5.6) runs
    // across pixels it covers only in part.
    const D2D1_POINT_2F corners[] = {{float(size), 0.0f}, {0.0f, float(size) * 0.7f}};
    sink->AddLines(corners, 2);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (FAILED(sink->Close())) {
        return true;
    }
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    target->FillGeometry(triangle.Get(), brush.Get());
    ComPtr<IWICBitmapLock> lock;
    const WICRect all{0, 0, INT(size), INT(size)};
    UINT stride = 0, bytes = 0;
    BYTE* pixels = nullptr;
    if (FAILED(target->EndDraw()) || FAILED(bitmap->Lock(&all, WICBitmapLockRead, &lock)) ||
        FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&bytes, &pixels)) || bytes < stride * size) {
        return true;
    }
    // One partly covered pixel is enough to answer yes; only when every pixel is empty or fully
    // covered are edges aliased.
    for (UINT y = 0; y < size; ++y) {
        for (UINT x = 0; x < size; ++x) {
            const BYTE alpha = pixels[y * stride + x * 4 + 3];
            if (alpha > 0 && alpha < 255) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

Direct2DService::Direct2DService() : Direct2DService(mainStore(), Setting::Metric::DefaultFamily) {}

Direct2DService::Direct2DService(System::IniFile* menuStore, const std::wstring& defaultFamily)
{
    D2D1_FACTORY_OPTIONS options{};
    options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
    HRESULT hr = ::D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                     reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("D2D1CreateFactory", place, hr);
    }
    hr = ::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory4),
                               reinterpret_cast<IUnknown**>(writeFactory.GetAddressOf()));
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("DWriteCreateFactory", place, hr);
    }
    // An empty family leaves the font manager's own default in place.
    if (!defaultFamily.empty()) {
        fontManager.defaultFamily = defaultFamily;
    }
    // With no store given, the fonts are registered from the service's own store.
    fontManager.registerFont(writeFactory.Get(), menuStore != nullptr ? *menuStore : ownMenuStore);
}

Direct2DService::~Direct2DService()
{
    // The DirectWrite factory is released before the Direct2D factory, ahead of the members' own
    // destruction.
    writeFactory.Reset();
    factory.Reset();
}

ID2D1StrokeStyle* Direct2DService::getRoundStrokeStyle()
{
    // Under std::call_once, if creation throws, the flag stays unset and the next call tries
    // again.
    std::call_once(roundStrokeOnce_, [this] {
        const D2D1_STROKE_STYLE_PROPERTIES properties = D2D1::StrokeStyleProperties(
            D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
        const HRESULT result = factory->CreateStrokeStyle(properties, nullptr, 0, roundStroke_.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("Direct2D.factory->CreateStrokeStyle",
                                                 "Media::Direct2DService::getRoundStrokeStyle", result);
        }
    });
    return roundStroke_.Get();
}

bool Direct2DService::premultipliesGradientStops()
{
    std::call_once(gradientProbeOnce_, [this] {
        // The probe draws, so it takes the draw lock; because the lock is recursive, a caller
        // already holding it does not block itself.
        const std::lock_guard lock(direct2DDrawLock());
        premultipliesGradientStops_ = drawsPremultipliedStops(factory.Get());
    });
    // call_once orders the write made in the lambda before this read, on every thread.
    return premultipliesGradientStops_;
}

bool Direct2DService::antialiasesGeometry()
{
    std::call_once(geometryProbeOnce_, [this] {
        const std::lock_guard lock(direct2DDrawLock());
        antialiasesGeometry_ = drawsAntialiasedEdges(factory.Get());
    });
    return antialiasesGeometry_;
}

} // namespace Media
