/*
 * Saves and restores a window strip under a temporary overlay. pushImage records the strip and
 * copies its pixels from the Direct2D target into a reused bitmap, and popImage draws them back
 * once. When the target reports the copy as not implemented, from then on the strip is only
 * recorded, and popImage calls the repaint callback instead.
 */
#include "media/WindowTemporaryImage.h"

#include "system/Exception.h"

namespace Media {

void WindowTemporaryImage::pushImage(RenderTarget& render, int32_t x, int32_t y, int32_t width, int32_t height)
{
    constexpr const char* place = "Media::WindowTemporaryImage::pushImage";
    // Cleared first, so a zero-sized strip or a copy that throws leaves nothing for popImage to
    // restore.
    saved_ = false;
    if (width <= 0 || height <= 0) {
        return;
    }
    render_ = &render;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (copyUnsupported_) {
        saved_ = true;
        return;
    }
    ID2D1RenderTarget* target = render.owner->target;
    const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(width), static_cast<UINT32>(height));
    // A new bitmap is made only when the size changes, using the target's own pixel format and
    // DPI.
    if (!image_ || image_->GetPixelSize().width != size.width || image_->GetPixelSize().height != size.height) {
        image_.Reset();
        float dpiX = 96.0f;
        float dpiY = 96.0f;
        target->GetDpi(&dpiX, &dpiY);
        const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(target->GetPixelFormat(), dpiX, dpiY);
        const HRESULT created = target->CreateBitmap(size, properties, &image_);
        if (FAILED(created)) {
            throw System::Exception::fromHResult("render->target->CreateBitmap", place, created);
        }
    }
    const D2D1_POINT_2U origin = D2D1::Point2U(0, 0);
    const D2D1_RECT_U source = D2D1::RectU(static_cast<UINT32>(x), static_cast<UINT32>(y),
                                           static_cast<UINT32>(x + width), static_cast<UINT32>(y + height));
    const HRESULT copied = image_->CopyFromRenderTarget(&origin, target, &source);
    // Not implemented on this target: the flag stays set, later pushes only record the rectangle,
    // and the strip still counts as saved so that popImage repaints it.
    if (copied == E_NOTIMPL) {
        copyUnsupported_ = true;
    } else if (FAILED(copied)) {
        throw System::Exception::fromHResult("image->CopyFromRenderTarget", place, copied);
    }
    saved_ = true;
}

bool WindowTemporaryImage::popImage()
{
    if (!saved_ || !render_) {
        return false;
    }
    // Cleared before drawing, so a second pop without a push returns false; with no repaint
    // callback it still returns true.
    saved_ = false;
    if (copyUnsupported_) {
        if (repaint_) {
            repaint_(x_, y_, width_, height_);
        }
        return true;
    }
    render_->beginDraw();
    render_->owner->target->DrawBitmap(image_.Get(),
                                       D2D1::RectF(float(x_), float(y_), float(x_ + width_), float(y_ + height_)), 1.0f,
                                       D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    render_->endDraw();
    return true;
}

} // namespace Media
