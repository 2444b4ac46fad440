#pragma once

#include "gpu/TexturePool.h"
#include "media/Direct3DService.h"

#include <cstdint>
#include <memory>

namespace Media {

class ImageBuffer;
class RenderTargetDirect3D;

// One GPU picture: a 2D texture that effects read and write, caches keep and filters make as
// temporaries. Created on any thread; clears, copies and draws run on the render threads.
// On the Vulkan device a texture carries all the views its format allows, so the view makers
// check that the use is allowed and hand out the texture to bind.
// A shared buffer (share) reads another buffer's texture until its first write, which copies it
// into a texture of its own: a cached picture is drawn every frame without a copy.
class ResourceBuffer {
public:
    // Larger sizes are clamped to this on construction.
    static constexpr uint32_t maxSize = 16384;

    // An empty buffer in the pixel format; a texture is made when both sizes are non-zero.
    ResourceBuffer(uint32_t width = 0, uint32_t height = 0);
    ResourceBuffer(uint32_t width, uint32_t height, int format);
    // The image in the pixel format: taken as it is when it is in that format, otherwise
    // converted on the GPU. yuvSetting: {colour space (0 automatic), range (0 limited)}.
    ResourceBuffer(const ImageBuffer& image, const int yuvSetting[2]);
    ~ResourceBuffer();
    ResourceBuffer(const ResourceBuffer&) = delete;
    ResourceBuffer& operator=(const ResourceBuffer&) = delete;

    static std::unique_ptr<ResourceBuffer> create(uint32_t width, uint32_t height, int format);
    // A buffer of the source's size, format and picture that reads the source's texture until it
    // is written. The source must not be written while a share of it lives (a cache's picture).
    static std::unique_ptr<ResourceBuffer> share(std::shared_ptr<const ResourceBuffer> source);

    // Takes the image's size and format (YUY2 is kept as G8R8_G8B8) and its pixels.
    void createFromImageBuffer(const ImageBuffer& image);
    // Replaces the texture; rowPitch 0 means tightly packed rows.
    void createTexture2D(const void* initialData = nullptr, uint32_t rowPitch = 0);
    // For reading: a shared buffer hands out the source's texture.
    Gpu::Texture& createShaderResourceView();
    // For writing: a shared buffer takes a copy of its own first.
    Gpu::Texture& createRenderTargetView();
    Gpu::Texture& createUnorderedAccessView();
    void release();
    // A Direct2D target drawing into this buffer (which needs a render-target view).
    std::unique_ptr<RenderTargetDirect3D> getSurface();

    int getFormat() const { return format; }
    bool hasTexture() const { return current() != nullptr; }
    // Null while the buffer is empty. The texture to write: a shared buffer takes a copy first.
    Gpu::Texture* getTexture();
    // The texture to read.
    const Gpu::Texture* getTexture() const { return current(); }
    // Whether the buffer still reads another buffer's texture.
    bool isShared() const { return shared != nullptr; }

    void clear(const float rgba[4]);
    // The picture becomes undefined: the next pass writes every texel that is read later, so a
    // new or pooled texture skips its zero fill.
    void discard();
    // The whole picture from tightly packed rows of the buffer's format.
    void upload(const void* pixels);
    // Copies the source rectangle (x, y, w, h) to (0, 0). The rectangle must lie inside the
    // source, fit this buffer and the formats must agree; otherwise it throws. Empty: nothing.
    void copyRegion(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    // Copies the source's picture to (x, y), cut off at this buffer's edges; a position outside
    // copies nothing.
    void placeCopy(const ResourceBuffer& source, uint32_t x, uint32_t y);
    // A copy of the same size and format.
    std::unique_ptr<ResourceBuffer> clone() const;
    // A transparent width x height buffer of the same format with this picture's top-left
    // corner at (offsetX, offsetY); what falls outside is cut off.
    std::unique_ptr<ResourceBuffer> createResizedCanvas(uint32_t width, uint32_t height, int offsetX,
                                                        int offsetY) const;
    // Fills an empty buffer from tightly packed 4-byte pixels of format 28 or 87.
    void copyFromRGBA(int format, const void* pixels, uint32_t width, uint32_t height);

    uint32_t width = 0;
    uint32_t height = 0;

private:
    Gpu::Texture& view(uint32_t bind, const char* call, const char* place);
    // The texture read: the source's while shared.
    Gpu::Texture* current() const { return shared != nullptr ? shared->current() : texture.get(); }
    // Ends the sharing with a copy of the source's picture, before a write.
    void own();

    int format;
    Gpu::PooledTexture texture;
    std::shared_ptr<const ResourceBuffer> shared;
};

// The bind flags a resource buffer of the format gets: SRV, and RTV and UAV for the pixel
// format, the mask format, R32_FLOAT and R32G32_FLOAT.
uint32_t resourceBufferBindFlags(const Direct3DService& service, int format);

// Creates a texture, turning the device's refusal into the Direct3D call text of the place. Without
// data it comes from the device's pool; either way it goes back there when released.
Gpu::PooledTexture createTexture(Direct3DService& service, const Gpu::TextureDesc& desc, const void* initialData,
                                 uint32_t rowPitch, const char* place);

} // namespace Media
