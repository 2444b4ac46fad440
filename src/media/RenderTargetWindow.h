#pragma once

#include "media/RenderTarget.h"
#include "media/ResourceBitmapList.h"
#include "media/StyleBrushList.h"

#include <windows.h>

#include <d2d1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>

namespace Media {

// The Direct2D target of one top-level window, its own owner: the window's render target in
// pixel units, the begin/end nesting every control of the window shares, the style brushes and
// the icon bitmaps. UI thread only.
class RenderTargetWindow : public RenderTarget {
public:
    RenderTargetWindow();
    explicit RenderTargetWindow(StyleBrushList::ColorReader reader);
    RenderTargetWindow(const RenderTargetWindow&) = delete;
    RenderTargetWindow& operator=(const RenderTargetWindow&) = delete;
    ~RenderTargetWindow();

    // Called once, right after the window is made.
    void createRenderTarget(HWND window);
    // The new client size.
    void resize(int32_t width, int32_t height);

    // Runs paint against a device context in place of the window (WM_PRINTCLIENT): every
    // control of the window draws into it with brushes and bitmaps made for it.
    void drawToDC(HDC dc, const std::function<void()>& paint);

    HWND getWindow() const { return window_; }
    StyleBrushList& getStyleBrushes() { return styleBrushes_; }
    ResourceBitmapList& getBitmaps() { return bitmaps_; }

private:
    void bindTarget(ID2D1RenderTarget* newTarget);

    HWND window_ = nullptr;
    StyleBrushList styleBrushes_;
    ResourceBitmapList bitmaps_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> hwndRenderTarget_;
};

} // namespace Media
