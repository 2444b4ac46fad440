#pragma once

#include "window/Rect.h"

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Window {

// Direct2D drawing into one framework window in physical pixels: the window's target, the
// begin/end draw nesting that every drawing of the window shares, and brushes of the style colours
// the window framework draws with. UI thread only.
class WindowRenderTarget {
public:
    enum class StyleColor : size_t {
        Background,
        WindowBorder,
        WindowSeparator,
        BorderFocus,
        Footer,
        Text,
        // The two colours of "FooterProgress": the bar's ground and the bar.
        FooterProgress,
        FooterProgressBar,
        Count
    };
    static constexpr size_t styleColorCount = static_cast<size_t>(StyleColor::Count);
    using StyleColors = std::array<D2D1_COLOR_F, styleColorCount>;
    // The keys of [Color] in style.conf, in the order of StyleColor.
    static const std::array<const char*, styleColorCount> styleColorKeys;
    // Which colour of the key's comma-separated list each style colour takes.
    static const std::array<int, styleColorCount> styleColorPieces;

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

    explicit WindowRenderTarget(const StyleColors& colors);
    WindowRenderTarget(const WindowRenderTarget&) = delete;
    WindowRenderTarget& operator=(const WindowRenderTarget&) = delete;

    void createRenderTarget(HWND window);
    void resize(int32_t width, int32_t height);
    const StyleColors& getColors() const { return colors_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

    // Only the outermost pair reaches Direct2D; a failed end of drawing throws.
    void beginDraw();
    void endDraw();

    void fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color);
    // A one-pixel outline on the pixels just inside the rectangle.
    void drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color);

    // The font of the framework's own texts (the footer), in pixels.
    void setTextFont(const std::wstring& family, float size);
    // Layout size of a one-line text.
    D2D1_SIZE_F measureText(const std::wstring& text);
    // One line at (x, y), cut at the clip edges.
    void drawText(const std::wstring& text, float x, float y, float clipLeft, float clipRight, StyleColor color);

    // Runs paint against a device context in place of the window (WM_PRINTCLIENT), so that the
    // window's picture can be taken where the screen cannot be read back.
    void drawToDC(HDC dc, const std::function<void()>& paint);

private:
    ID2D1SolidColorBrush* brush(StyleColor color);
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layoutText(const std::wstring& text);

    StyleColors colors_;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> hwndTarget_;
    // The target being drawn on: the window's, or a device context's while drawToDC runs.
    ID2D1RenderTarget* target_ = nullptr;
    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, styleColorCount>* brushes_ = &windowBrushes_;
    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, styleColorCount> windowBrushes_;
    Microsoft::WRL::ComPtr<IDWriteFactory> writeFactory_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat_;
    std::wstring fontFamily_ = L"Yu Gothic UI";
    float fontSize_ = 12.0f;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int nesting_ = 0;
};

} // namespace Window
