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
    // Smoothed: where Direct2D draws geometry aliased (Direct2DService::antialiasesGeometry), it
    // draws into a bitmap multiple() times the buffer's size, under a transform that scales the
    // buffer's pixels onto it, and each block of multiple() x multiple() pixels is averaged into one
    // as the draw ends. A caller that sets a transform of its own multiplies it by that scale.
    enum class Edges { asDrawn, smoothed };
    // Past this many pixels the bitmap of a smoothed target is drawn at a smaller multiple: under
    // Wine each drawn pixel costs about a tenth of a microsecond at the first draw and again at
    // each read-back, and the bitmap is held twice more by Wine's device.
    static constexpr uint64_t maxSmoothedPixels = uint64_t(1) << 20;
    static constexpr uint32_t maxMultiple = 4;
    // The largest bitmap side Direct2D draws into on a Direct3D 10 device.
    static constexpr uint32_t maxSmoothedSide = 8192;

    explicit RenderTargetDirect3D(ResourceBuffer& buffer, Edges edges = Edges::asDrawn);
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
    // How many bitmap pixels a buffer pixel is drawn as along each axis: 1 unless smoothed.
    uint32_t multiple() const { return multiple_; }
    // The multiple a smoothed buffer of the size is drawn at where Direct2D draws aliased: the
    // largest up to maxMultiple that keeps the bitmap within maxSmoothedPixels and
    // maxSmoothedSide, else 1.
    static uint32_t smoothingMultiple(uint32_t width, uint32_t height);

    // Premultiplied BGRA rows placed at whole pixels, "over" what is drawn.
    void drawPixels(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels);

private:
    void beginDraw();
    // Ends the Direct2D draw and, when it succeeded, composites the pixels into the buffer.
    void endDraw(bool upload);
    void createTarget();
    void drawBitmap(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels);
    // The bitmap's blocks averaged into premultiplied BGRA of the buffer's size.
    std::vector<uint32_t> averagedBitmap() const;

    ResourceBuffer& buffer;
    uint32_t multiple_ = 1;
    // Premultiplied BGRA of the buffer's size while there is no Direct2D target.
    std::vector<uint32_t> canvas;
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target;
};

} // namespace Media
