#include "window/WindowRenderTarget.h"

#include "system/Exception.h"

#include <exception>
#include <utility>

namespace Window {

namespace {

constexpr const char* createPlace = "Media::RenderTargetWindow::createRenderTarget";

} // namespace

const std::array<const char*, WindowRenderTarget::styleColorCount> WindowRenderTarget::styleColorKeys = {
    "Background", "WindowBorder", "WindowSeparator", "BorderFocus", "Footer"};

WindowRenderTarget::DrawScope::DrawScope(WindowRenderTarget& target)
    : target_(target), uncaught_(std::uncaught_exceptions())
{
    target_.beginDraw();
}

WindowRenderTarget::DrawScope::~DrawScope() noexcept(false)
{
    if (std::uncaught_exceptions() > uncaught_) {
        // Already unwinding: the first failure is the one to report.
        try {
            target_.endDraw();
        } catch (...) {
        }
        return;
    }
    target_.endDraw();
}

WindowRenderTarget::WindowRenderTarget(const StyleColors& colors) : colors_(colors)
{
    const HRESULT result = ::D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory_.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("D2D1CreateFactory", "Media::Direct2DService::Direct2DService", result);
    }
}

void WindowRenderTarget::createRenderTarget(HWND window)
{
    hwndTarget_.Reset();
    windowBrushes_ = {};
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties();
    const D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProperties =
        D2D1::HwndRenderTargetProperties(window, D2D1::SizeU(0, 0), D2D1_PRESENT_OPTIONS_IMMEDIATELY);
    const HRESULT result = factory_->CreateHwndRenderTarget(&properties, &hwndProperties, hwndTarget_.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("Direct2D.factory->CreateHwndRenderTarget", createPlace, result);
    }
    // Every coordinate of the framework is a physical pixel, whatever the DPI.
    hwndTarget_->SetDpi(96.0f, 96.0f);
    target_ = hwndTarget_.Get();
    const D2D1_SIZE_U size = hwndTarget_->GetPixelSize();
    width_ = static_cast<int32_t>(size.width);
    height_ = static_cast<int32_t>(size.height);
}

void WindowRenderTarget::resize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    if (hwndTarget_) {
        hwndTarget_->Resize(D2D1::SizeU(static_cast<UINT32>(width), static_cast<UINT32>(height)));
    }
}

void WindowRenderTarget::beginDraw()
{
    if (nesting_++ == 0 && target_) {
        target_->BeginDraw();
    }
}

void WindowRenderTarget::endDraw()
{
    if (--nesting_ == 0 && target_) {
        const HRESULT result = target_->EndDraw();
        if (FAILED(result)) {
            throw System::Exception::fromHResult("target->EndDraw", "Media::RenderTarget::endDraw", result);
        }
    }
}

ID2D1SolidColorBrush* WindowRenderTarget::brush(StyleColor color)
{
    auto& slot = (*brushes_)[static_cast<size_t>(color)];
    if (!slot) {
        const HRESULT result = target_->CreateSolidColorBrush(colors_[static_cast<size_t>(color)], slot.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("target->CreateSolidColorBrush", "Resource::ColorBrush::create",
                                                 result);
        }
    }
    return slot.Get();
}

void WindowRenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color)
{
    if (target_) {
        target_->FillRectangle(D2D1::RectF(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                           static_cast<float>(bottom)),
                               brush(color));
    }
}

void WindowRenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color)
{
    if (target_) {
        target_->DrawRectangle(D2D1::RectF(left + 0.5f, top + 0.5f, right - 0.5f, bottom - 0.5f), brush(color), 1.0f);
    }
}

void WindowRenderTarget::drawToDC(HDC dc, const std::function<void()>& paint)
{
    constexpr const char* place = "Window::WindowRenderTarget::drawToDC";
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f,
        96.0f);
    Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> dcTarget;
    HRESULT result = factory_->CreateDCRenderTarget(&properties, dcTarget.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("Direct2D.factory->CreateDCRenderTarget", place, result);
    }
    const RECT bounds{0, 0, width_, height_};
    result = dcTarget->BindDC(dc, &bounds);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("dcTarget->BindDC", place, result);
    }

    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, styleColorCount> dcBrushes;
    ID2D1RenderTarget* const savedTarget = std::exchange(target_, dcTarget.Get());
    auto* const savedBrushes = std::exchange(brushes_, &dcBrushes);
    const int savedNesting = std::exchange(nesting_, 0);
    struct Restore {
        WindowRenderTarget& self;
        ID2D1RenderTarget* target;
        std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, styleColorCount>* brushes;
        int nesting;
        ~Restore()
        {
            self.target_ = target;
            self.brushes_ = brushes;
            self.nesting_ = nesting;
        }
    } restore{*this, savedTarget, savedBrushes, savedNesting};
    paint();
}

} // namespace Window
