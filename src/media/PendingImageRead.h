#pragma once

#include "gpu/SubmitFence.h"
#include "gpu/TexturePool.h"

#include <dxgiformat.h>

#include <memory>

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
    // Under the GPU lock. straightAlpha only matters for the 8-bit BGRA formats.
    PendingImageRead(RenderBuffer& frame, int targetFormat, bool straightAlpha);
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

private:
    std::shared_ptr<ImageBuffer> done_;
    Gpu::PooledStaging staging_;
    // The converted texture when its rows are read in place.
    Gpu::PooledTexture mapped_;
    std::unique_ptr<Gpu::SubmitFence> fence_;
    DXGI_FORMAT imageFormat_ = DXGI_FORMAT_UNKNOWN;
};

} // namespace Media
