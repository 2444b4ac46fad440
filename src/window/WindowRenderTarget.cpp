#include "window/WindowRenderTarget.h"

#include "system/Exception.h"

#include <exception>
#include <utility>

namespace Window {

namespace {

constexpr const char* createPlace = "Media::RenderTargetWindow::createRenderTarget";

} // namespace

const std::array<const char*, WindowRenderTarget::styleColorCount> WindowRenderTarget::styleColorKeys = {
    "Background", "WindowBorder", "WindowSeparator", "BorderFocus",
    "Footer",     "Text",         "FooterProgress",  "FooterProgress"};
const std::array<int, WindowRenderTarget::styleColorCount> WindowRenderTarget::styleColorPieces = {0, 0, 0, 0,
                                                                                                   0, 0, 0, 1};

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

void WindowRenderTarget::setTextFont(const std::wstring& family, float size)
{
    fontFamily_ = family;
    fontSize_ = size;
    textFormat_.Reset();
}

Microsoft::WRL::ComPtr<IDWriteTextLayout> WindowRenderTarget::layoutText(const std::wstring& text)
{
    constexpr const char* place = "Resource::TextLayout::TextLayout";
    HRESULT result = S_OK;
    if (!writeFactory_) {
        result = ::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(writeFactory_.GetAddressOf()));
        if (FAILED(result)) {
            throw System::Exception::fromHResult("DWriteCreateFactory", place, result);
        }
    }
    if (!textFormat_) {
        result = writeFactory_->CreateTextFormat(fontFamily_.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                 DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, fontSize_, L"",
                                                 textFormat_.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("CreateTextFormat", place, result);
        }
        textFormat_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    result = writeFactory_->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), textFormat_.Get(),
                                             65536.0f, 65536.0f, layout.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("CreateTextLayout", place, result);
    }
    return layout;
}

D2D1_SIZE_F WindowRenderTarget::measureText(const std::wstring& text)
{
    // Wine fails the metrics of an empty layout.
    if (text.empty()) {
        return {0.0f, 0.0f};
    }
    DWRITE_TEXT_METRICS metrics{};
    const HRESULT result = layoutText(text)->GetMetrics(&metrics);
    // Wine fails the metrics of fonts it lacks; the text is then placed as if it were empty.
    if (FAILED(result)) {
        return {0.0f, 0.0f};
    }
    return {metrics.widthIncludingTrailingWhitespace, metrics.height};
}

void WindowRenderTarget::drawText(const std::wstring& text, float x, float y, float clipLeft, float clipRight,
                                  StyleColor color)
{
    if (!target_ || text.empty() || clipRight <= clipLeft) {
        return;
    }
    const Microsoft::WRL::ComPtr<IDWriteTextLayout> layout = layoutText(text);
    target_->PushAxisAlignedClip(D2D1::RectF(clipLeft, 0.0f, clipRight, static_cast<float>(height_)),
                                 D2D1_ANTIALIAS_MODE_ALIASED);
    target_->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), brush(color));
    target_->PopAxisAlignedClip();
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
