#pragma once

#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Media {

class RenderBuffer;

// The last rendered frame as 8-bit RGBA on the CPU, so that the UI thread only shows a ready
// image. Captured on the rendering thread; each capture makes a new image, so an image handed
// out by share stays as it was while later frames are captured.
class ImageBufferCapture {
public:
    // A captured picture and the size of the frame it shows: a frame scaled down on the GPU
    // before its read-back is smaller than the frame.
    struct Frame {
        std::shared_ptr<const ImageBuffer> image;
        uint32_t frameWidth = 0;
        uint32_t frameHeight = 0;
    };

    ImageBufferCapture() = default;
    ImageBufferCapture(const ImageBufferCapture&) = delete;
    ImageBufferCapture& operator=(const ImageBufferCapture&) = delete;

    // The frame's premultiplied values clamped to 0..1 and quantised to 8 bits; the image's
    // pitch is the staging row pitch. A frame larger than fitWidth x fitHeight (both above 0) is
    // scaled down to fit, keeping its aspect, by averaging the source pixels each one covers.
    void capture(RenderBuffer& frame, uint32_t fitWidth = 0, uint32_t fitHeight = 0);
    // Hands the image to use under the mutex.
    void read(const std::function<void(const ImageBuffer& image)>& use) const;
    // The newest picture; its image is null before the first capture.
    Frame share() const;

    // The size a frame of width x height is read back at to fit the box (0 x 0: as it is).
    static void fittedSize(uint32_t width, uint32_t height, uint32_t fitWidth, uint32_t fitHeight, uint32_t& outWidth,
                           uint32_t& outHeight);

private:
    mutable std::mutex mutex;
    Frame frame_;
};

} // namespace Media
