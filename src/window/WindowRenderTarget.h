#pragma once

#include "media/Direct2DService.h"
#include "media/RenderTargetWindow.h"
#include "setting/Defaults.h"
#include "system/Singleton.h"

#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

namespace Window {

namespace Detail {
// Keeps the Direct2D service alive for the window targets, also where start-up did not build it.
struct Direct2DHold {
    System::SingletonHolder<Media::Direct2DService> holder;
};
} // namespace Detail

// The render target of one framework window (the main window or a floating panel's) with the
// framework's own drawing in absolute window pixels: separators, borders, the footer. Panels and
// controls of the window draw through it with Media::RenderTarget. UI thread only.
class WindowRenderTarget : private Detail::Direct2DHold, public Media::RenderTargetWindow {
public:
    using StyleColor = Media::StyleBrushList::Brush;

    // Opens a draw on construction and closes it on destruction; nests freely.
    class DrawScope {
    public:
        explicit DrawScope(WindowRenderTarget& target);
        ~DrawScope() noexcept(false);
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        WindowRenderTarget& target_;
        int uncaught_;
    };

    WindowRenderTarget();
    explicit WindowRenderTarget(Media::StyleBrushList::ColorReader reader);

    int32_t getWidth() const { return drawRect.width; }
    int32_t getHeight() const { return drawRect.height; }

    using Media::RenderTarget::drawRectangle;
    using Media::RenderTarget::drawText;
    using Media::RenderTarget::fillRectangle;
    void fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color);
    // A one-pixel outline on the pixels just inside the rectangle.
    void drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color);

    // The font of the framework's own texts (the footer), in pixels.
    void setTextFont(const std::wstring& family, float size);
    // Layout size of a one-line text.
    D2D1_SIZE_F measureText(const std::wstring& text);
    // One line at (x, y), cut at the clip edges.
    void drawText(const std::wstring& text, float x, float y, float clipLeft, float clipRight, StyleColor color);

private:
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layoutText(const std::wstring& text);

    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat_;
    std::wstring fontFamily_ = Setting::Defaults::defaultFamily;
    float fontSize_ = Setting::Defaults::footerFontSize;
};

} // namespace Window
