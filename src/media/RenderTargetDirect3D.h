#pragma once

#include "media/Direct2DService.h"
#include "media/Direct3DService.h"

#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace Media {

class ResourceBuffer;

// Direct2D drawing into one resource buffer, on a render thread. Direct2D cannot draw on the
// Vulkan device, so it draws into a premultiplied WIC bitmap of the buffer's size; ending the
// draw uploads the bitmap and composites it over the buffer with premultiplied "over", which is
// what drawing straight into the texture gives. Until something asks for the Direct2D target,
// placed pixels (drawPixels) gather in memory of our own instead. Draws take the service's
// Direct2D lock.
class RenderTargetDirect3D {
public:
    explicit RenderTargetDirect3D(ResourceBuffer& buffer);
    ~RenderTargetDirect3D();
    RenderTargetDirect3D(const RenderTargetDirect3D&) = delete;
    RenderTargetDirect3D& operator=(const RenderTargetDirect3D&) = delete;

    // Takes the lock and begins a draw; the destructor ends it even when the drawing throws.
    class DrawScope {
    public:
        explicit DrawScope(RenderTargetDirect3D& target);
        ~DrawScope() noexcept(false);
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        RenderTargetDirect3D& target;
        int uncaught;
    };

    // The Direct2D target, made at the first call; only drawn on inside a draw scope.
    ID2D1RenderTarget* get();

    // Stroke (when a stroke brush is given and the width is above 0) first, then the fill, so
    // the fill covers the inner half of the outline.
    void drawGeometry(ID2D1Geometry* geometry, ID2D1Brush* fillBrush, float dx, float dy, ID2D1Brush* strokeBrush,
                      float strokeWidth, ID2D1StrokeStyle* strokeStyle);

    uint32_t width() const;
    uint32_t height() const;

    // Premultiplied BGRA rows placed at whole pixels, "over" what is drawn.
    void drawPixels(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels);

private:
    void beginDraw();
    // Ends the Direct2D draw and, when it succeeded, composites the pixels into the buffer.
    void endDraw(bool upload);
    void createTarget();
    void drawBitmap(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels);

    ResourceBuffer& buffer;
    // Premultiplied BGRA of the buffer's size while there is no Direct2D target.
    std::vector<uint32_t> canvas;
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target;
};

} // namespace Media
