/*
 * Lends buffers to shaders and makes copies of them on demand. getCopyShaderResourceView asks the
 * subclass's createCopy for a copy and keeps it in temporaryCopy_, so the returned texture stays
 * valid until the next such call. ShaderResourceBuffer clones a ResourceBuffer, and
 * ShaderRenderBuffer converts a RenderBuffer.
 */
#include "media/ShaderBufferInstance.h"

namespace Media {

ShaderBufferInstance::ShaderBufferInstance(const void* buffer) : buffer_(buffer) {}

ShaderBufferInstance::~ShaderBufferInstance() = default;

Gpu::Texture& ShaderBufferInstance::getCopyShaderResourceView()
{
    // Assigning replaces the copy from any earlier call, so textures returned before then must not
    // be used anymore.
    temporaryCopy_ = createCopy();
    return temporaryCopy_->createShaderResourceView();
}

ShaderResourceBuffer::ShaderResourceBuffer(ResourceBuffer& buffer) : ShaderBufferOver(buffer) {}

// The parameter keeps the image alive until its share moves into the member.
ShaderResourceBuffer::ShaderResourceBuffer(std::shared_ptr<ResourceBuffer> shared)
    : ShaderBufferOver(*shared), shared_(std::move(shared))
{
}

ShaderResourceBuffer::~ShaderResourceBuffer() = default;

std::unique_ptr<ResourceBuffer> ShaderResourceBuffer::createCopy()
{
    return buffer_.clone();
}

ShaderRenderBuffer::ShaderRenderBuffer(RenderBuffer& buffer) : ShaderBufferOver(buffer) {}

ShaderRenderBuffer::~ShaderRenderBuffer() = default;

std::unique_ptr<ResourceBuffer> ShaderRenderBuffer::createCopy()
{
    return buffer_.createResourceBuffer(true);
}

} // namespace Media
