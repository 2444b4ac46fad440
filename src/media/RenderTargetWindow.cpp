/*
 * Owns a window's Direct2D HWND render target and keeps the window's style brushes and icon
 * bitmaps bound to whichever target is current. createRenderTarget makes the target in pixel units
 * and binds target, brushes and bitmaps together through bindTarget, and resize follows the client
 * size. drawToDC sends all drawing to a DC render target with fresh brush and bitmap lists for one
 * paint, then puts the window's own back. DrawBatch::release is called before the window's target
 * is dropped.
 */
#include "media/RenderTargetWindow.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

#include <d2d1_1.h>

#include <utility>

namespace Media {

namespace {

constexpr const char* createPlace = "Media::RenderTargetWindow::createRenderTarget";

} // namespace

RenderTargetWindow::RenderTargetWindow() = default;

// The color reader is moved into the style brush list.
RenderTargetWindow::RenderTargetWindow(StyleBrushList::ColorReader reader) : styleBrushes_(std::move(reader)) {}

RenderTargetWindow::~RenderTargetWindow()
{
    // DrawBatch is released for this target before the target itself goes.
    DrawBatch::release(*this);
    // The target first, then the bitmaps and brushes made on it.
    target = nullptr;
    hwndRenderTarget_.Reset();
    bitmaps_.setTarget(nullptr);
    styleBrushes_.setTarget(nullptr);
}

// Keeps the three in step; both lists drop what they made for the previous target and make it
// again on first use.
void RenderTargetWindow::bindTarget(ID2D1RenderTarget* newTarget)
{
    target = newTarget;
    styleBrushes_.setTarget(newTarget);
    bitmaps_.setTarget(newTarget);
}

void RenderTargetWindow::createRenderTarget(HWND window)
{
    // The old target is unbound and released before the new one is made, so a failed creation
    // leaves nothing bound to a stale target.
    DrawBatch::release(*this);
    bindTarget(nullptr);
    hwndRenderTarget_.Reset();
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties();
    // Presents immediately rather than waiting for the vertical blank. drawRect is read back from
    // the created target's pixel size below, not taken from the size requested here.
    const D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProperties =
        D2D1::HwndRenderTargetProperties(window, D2D1::SizeU(0, 0), D2D1_PRESENT_OPTIONS_IMMEDIATELY);
    HRESULT result = System::Singleton<Media::Direct2DService>::get().factory->CreateHwndRenderTarget(
        &properties, &hwndProperties, &hwndRenderTarget_);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("Direct2D.factory->CreateHwndRenderTarget", createPlace, result);
    }
    // Every coordinate is a physical pixel, whatever the DPI.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
    result = hwndRenderTarget_.As(&context);
    if (SUCCEEDED(result)) {
        context->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
    } else if (result != E_NOINTERFACE) {
        throw System::Exception::fromHResult("hwndRenderTarget->QueryInterface", createPlace, result);
    } else {
        // Without a device context (older Direct2D) the same holds at 96 DPI.
        hwndRenderTarget_->SetDpi(96.0f, 96.0f);
    }
    window_ = window;
    bindTarget(hwndRenderTarget_.Get());
    const D2D1_SIZE_U size = hwndRenderTarget_->GetPixelSize();
    drawRect = {0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
}

// drawRect follows the size even before a target exists; a target, once there, is resized as well.
void RenderTargetWindow::resize(int32_t width, int32_t height)
{
    drawRect.width = width;
    drawRect.height = height;
    if (hwndRenderTarget_) {
        hwndRenderTarget_->Resize(D2D1::SizeU(static_cast<UINT32>(width), static_cast<UINT32>(height)));
    }
}

// The DC target ignores alpha and works at 96 DPI, so one unit is one pixel, as on the window's
// target. It covers drawRect's size.
void RenderTargetWindow::drawToDC(HDC dc, const std::function<void()>& paint)
{
    constexpr const char* place = "Media::RenderTargetWindow::drawToDC";
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f,
        96.0f);
    Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> dcTarget;
    HRESULT result = System::Singleton<Media::Direct2DService>::get().factory->CreateDCRenderTarget(
        &properties, dcTarget.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("Direct2D.factory->CreateDCRenderTarget", place, result);
    }
    const RECT bounds{0, 0, drawRect.width, drawRect.height};
    result = dcTarget->BindDC(dc, &bounds);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("dcTarget->BindDC", place, result);
    }

    // Brushes and bitmaps belong to one target: the window's wait aside, those for the device
    // context are made as the paint asks for them.
    StyleBrushList dcBrushes;
    ResourceBitmapList dcBitmaps;
    dcBrushes.setTarget(dcTarget.Get());
    dcBitmaps.setTarget(dcTarget.Get());
    // The window's lists are parked in the locals and the DC's take their place.
    styleBrushes_.swap(dcBrushes);
    bitmaps_.swap(dcBitmaps);
    // target points at the DC target and count starts from zero for this paint; both are kept for
    // the restore.
    ID2D1RenderTarget* const savedTarget = std::exchange(target, dcTarget.Get());
    const int savedCount = std::exchange(count, 0);
    // Declared after the locals it swaps with, so it runs first on every exit, a throw from paint
    // included. The DC brushes and bitmaps are back in the locals, destroyed before dcTarget,
    // which was declared earliest.
    struct Restore {
        RenderTargetWindow& self;
        StyleBrushList& brushes;
        ResourceBitmapList& bitmaps;
        ID2D1RenderTarget* target;
        int count;
        ~Restore()
        {
            self.styleBrushes_.swap(brushes);
            self.bitmaps_.swap(bitmaps);
            self.target = target;
            self.count = count;
        }
    } restore{*this, dcBrushes, dcBitmaps, savedTarget, savedCount};
    const DrawBatch::Pause unbatched;
    paint();
}

} // namespace Media
