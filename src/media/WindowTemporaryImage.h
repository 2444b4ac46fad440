#pragma once

#include "media/RenderTarget.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>

namespace Media {

// A strip of a window saved into a bitmap, so that a temporary line (the timeline's player
// cursor) can be drawn over it and the pixels put back later without a repaint. Where the
// Direct2D target cannot copy its pixels (Wine), putting back draws the strip again through the
// owner's repaint. UI thread only.
class WindowTemporaryImage {
public:
    // Draws the window strip (x, y, width, height) again, clipped to it.
    using Repaint = std::function<void(int32_t x, int32_t y, int32_t width, int32_t height)>;
    explicit WindowTemporaryImage(Repaint repaint) : repaint_(std::move(repaint)) {}

    // Saves the strip at (x, y), window pixels, of the window the render target draws into. A
    // bitmap of the same size is reused.
    void pushImage(RenderTarget& render, int32_t x, int32_t y, int32_t width, int32_t height);
    // Draws the saved strip back where it came from and forgets it; false when none was saved.
    bool popImage();
    // Forgets the strip (the window was repainted over it).
    void clear() { saved_ = false; }
    bool hasImage() const { return saved_; }

private:
    RenderTarget* render_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool saved_ = false;
    bool copyUnsupported_ = false;
    Repaint repaint_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> image_;
};

} // namespace Media
