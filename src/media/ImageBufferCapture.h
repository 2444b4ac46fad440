#pragma once

#include "gpu/SubmitFence.h"
#include "gpu/TexturePool.h"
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

    // A capture in two steps, so that the next frame is drawn while this one waits for the GPU:
    // the constructor records the conversion (scaled down to fit as capture does) and the copy
    // into a read-back texture and submits them, under the GPU lock; finish waits for them
    // without the lock and copies the rows out, once, on any thread.
    class Pending {
    public:
        Pending(RenderBuffer& frame, uint32_t fitWidth, uint32_t fitHeight);
        ~Pending();
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;

        Frame finish();

    private:
        Gpu::PooledStaging staging_;
        std::unique_ptr<Gpu::SubmitFence> fence_;
        uint32_t frameWidth_ = 0;
        uint32_t frameHeight_ = 0;
    };

    ImageBufferCapture() = default;
    ImageBufferCapture(const ImageBufferCapture&) = delete;
    ImageBufferCapture& operator=(const ImageBufferCapture&) = delete;

    // The frame's premultiplied values clamped to 0..1 and quantised to 8 bits; the image's
    // pitch is the staging row pitch. A frame larger than fitWidth x fitHeight (both above 0) is
    // scaled down to fit, keeping its aspect, by averaging the source pixels each one covers.
    void capture(RenderBuffer& frame, uint32_t fitWidth = 0, uint32_t fitHeight = 0);
    // Makes a finished capture the newest picture.
    void keep(Frame frame);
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
