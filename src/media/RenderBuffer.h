#pragma once

#include "gpu/TexturePool.h"
#include "media/Direct3DService.h"
#include "media/LightRecord.h"
#include "media/ResourceBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Media {

class ImageBuffer;

// A render target with the companion buffers of the 3D object passes (depth, transparency,
// normals, shadow maps), each made on first request, and the lights of the frame being drawn.
// Owned and used by one render thread at a time.
class RenderBuffer {
public:
    using LightRecord = Media::LightRecord;

    // The service's pixel format and sample description.
    RenderBuffer();
    RenderBuffer(int format, SampleDesc sampleDesc);
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    // Nothing happens when the size is unchanged, so it may be called every frame.
    void createTexture2D(uint32_t width, uint32_t height);
    Gpu::Texture& createRenderTargetView();
    Gpu::Texture& createShaderResourceView();
    Gpu::Texture& createUnorderedAccessView();
    void clear(const float rgba[4]);
    // Hands the texture over (a read-back keeps it until its rows are read); the size becomes 0.
    Gpu::PooledTexture takeTexture();
    // Drops the texture, the companion buffers, the lights and the shadow maps; the size becomes 0.
    void release();

    int getFormat() const { return format; }
    bool hasTexture() const { return texture != nullptr; }

    ResourceBuffer& getDepthBuffer();
    ResourceBuffer& getTransparentBuffer();
    ResourceBuffer& getTransparentDepthBuffer();
    ResourceBuffer& getNormalBuffer();
    ResourceBuffer& getNormalTransparentBuffer();
    // The shadow map of light index, made on first request; std::out_of_range past the slots.
    ResourceBuffer& getShadowBuffer(int index);

    // A copy of the picture in the pixel format: copied as it is when copy is true, otherwise
    // drawn with alpha forced to 1.
    std::unique_ptr<ResourceBuffer> createResourceBuffer(bool copy);
    // The picture as it is, in the buffer's format.
    std::shared_ptr<ImageBuffer> readImageBuffer();
    // For an R8G8B8A8 buffer holding Y, Cb, Cr: a YUY2 image.
    std::shared_ptr<ImageBuffer> readYuy2ImageBuffer();
    // The picture converted to format; 8-bit formats straight or premultiplied; YC48 (13) and
    // YUY2 (107) encoded with the output colour space and range.
    std::shared_ptr<ImageBuffer> createImageBuffer(int format, bool straightAlpha);
    // Rows of width x 4 bytes, tightly packed; formats 28 and 87 only.
    void copyToRGBA(void* destination);

    uint32_t width = 0;
    uint32_t height = 0;
    // Appended by the light effects for the frame, one shadow slot (empty at first) per light.
    std::vector<LightRecord> lights;
    std::vector<std::unique_ptr<ResourceBuffer>> shadowBuffers;

private:
    ResourceBuffer& companion(std::unique_ptr<ResourceBuffer>& buffer, int format, const float clearValue[4],
                              bool throughUnorderedAccess);
    Gpu::Texture& view(uint32_t bind, const char* call, const char* place);

    int format;
    SampleDesc sampleDesc;
    Gpu::PooledTexture texture;
    std::unique_ptr<ResourceBuffer> depthBuffer;
    std::unique_ptr<ResourceBuffer> transparentBuffer;
    std::unique_ptr<ResourceBuffer> transparentDepthBuffer;
    std::unique_ptr<ResourceBuffer> normalBuffer;
    std::unique_ptr<ResourceBuffer> normalTransparentBuffer;
};

} // namespace Media
