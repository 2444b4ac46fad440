/*
 * Copies the current scene's cursor frame to the clipboard in three hops: the UI thread queues a
 * one-shot render of that frame, the render worker's callback turns the result into an image
 * buffer under the Direct3D context lock, and an event carries the clipboard image back. The
 * pixels are converted only when copyBits is called.
 */
#include "component/preview/FrameImageCopy.h"

#include "edit/EditService.h"
#include "event/EventCommand.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "render/RenderService.h"
#include "system/Clipboard.h"
#include "system/Singleton.h"

#include <memory>

namespace Component {

void copyFrameImage(int format)
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    auto* render = System::Singleton<Render::RenderService>::find();
    if (!edit || !render) {
        return;
    }
    // The frame is read here on the UI thread, not when the render runs.
    const int frame = edit->getCurrentScene()->editState.cursorFrame;
    render->getVideoWorker().requestRenderingFrame(
        Render::RenderTaskType::OneShot, frame, [format](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            std::shared_ptr<Media::ImageBuffer> image;
            {
                // The lock covers only the read-back of the buffer.
                const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
                image = buffer.createImageBuffer(format, true);
            }
            // A failed conversion copies nothing.
            if (!image) {
                return;
            }
            auto copy = std::make_shared<System::Clipboard::Image>();
            copy->width = image->width;
            copy->height = image->height;
            copy->pixelFormat = format;
            // The lambda holds a shared reference to the image, which keeps it alive after this
            // callback returns.
            copy->copyBits = [image, format](uint8_t* bits, uint32_t) {
                BITMAPINFOHEADER header{};
                Media::ImageBuffer::getBitmapInfoHeader(header, static_cast<DXGI_FORMAT>(format), image->width,
                                                        image->height);
                image->convertTo(header, bits);
            };
            Event::postClipboardImage(std::move(copy));
        });
}

} // namespace Component
