#pragma once

#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"

#include <functional>
#include <mutex>

namespace Media {

class RenderBuffer;

// The last rendered frame as 8-bit RGBA on the CPU, so that the UI thread only copies a ready
// image. Captured on the rendering thread; the image is touched only under its mutex.
class ImageBufferCapture {
public:
    ImageBufferCapture() = default;
    ImageBufferCapture(const ImageBufferCapture&) = delete;
    ImageBufferCapture& operator=(const ImageBufferCapture&) = delete;

    // The frame's premultiplied values clamped to 0..1 and quantised to 8 bits; the image's
    // pitch is the staging row pitch.
    void capture(RenderBuffer& frame);
    // Hands the image to use under the mutex.
    void read(const std::function<void(const ImageBuffer& image)>& use) const;

private:
    mutable std::mutex mutex;
    ImageBuffer image{DXGI_FORMAT_R8G8B8A8_UNORM};
};

} // namespace Media
