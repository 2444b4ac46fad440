#pragma once

#include "gpu/SubmitFence.h"
#include "gpu/TexturePool.h"
#include "media/HalfRows.h"

#include <dxgiformat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace Media {

class ImageBuffer;
class RenderBuffer;

// A frame's read-back in two steps, so that the next frame is drawn while this one waits for the
// GPU: the constructor records the conversion to the target format and the copy into a read-back
// texture and submits them; finish waits for them, then copies the rows out. Where the converted
// texture's rows are mapped (a software GPU) they are read from it, with no copy. YUY2 and YC48 are
// converted and read at once.
class PendingImageRead {
public:
    // Whether the caller draws on in the frame after the read starts, or gives it up: then, where
    // the frame's own rows are mapped (a software GPU), the read takes its texture and finish
    // converts the 8-bit formats on the CPU (bar straight alpha), with no conversion draw, which
    // cost the software GPU's threads several times the CPU of the conversion.
    enum class Frame { Kept, GivenUp };

    // Under the GPU lock. straightAlpha only matters for the 8-bit BGRA formats.
    PendingImageRead(RenderBuffer& frame, int targetFormat, bool straightAlpha, Frame use = Frame::Kept);
    ~PendingImageRead();
    PendingImageRead(const PendingImageRead&) = delete;
    PendingImageRead& operator=(const PendingImageRead&) = delete;

    // How finish hands the rows out: copied into the image's own memory, or read where the
    // read-back texture holds them, the image keeping that texture out of the pool until it goes
    // (a frame on its way to a file: no copy of it).
    enum class Rows { Copied, InPlace };

    // Any thread, once. Without the GPU lock the wait and the copy of the rows hold no lock and
    // only the map takes it; a caller that holds it keeps it throughout.
    std::shared_ptr<ImageBuffer> finish(Rows rows = Rows::Copied);
    // Any thread, without the GPU lock, also while another finishes: returns once the frame's
    // texture is back in the pool (at once when the read holds none).
    void waitForFrame();

private:
    std::shared_ptr<ImageBuffer> done_;
    Gpu::PooledStaging staging_;
    // The converted texture when its rows are read in place.
    Gpu::PooledTexture mapped_;
    // The frame's own texture, when finish converts its rows.
    Gpu::PooledTexture frameRows_;
    std::optional<ByteRows> byteRows_;
    std::mutex frameMutex_;
    std::condition_variable frameReleased_;
    bool frameHeld_ = false;
    std::unique_ptr<Gpu::SubmitFence> fence_;
    DXGI_FORMAT imageFormat_ = DXGI_FORMAT_UNKNOWN;
};

} // namespace Media
