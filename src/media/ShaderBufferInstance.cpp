#include "media/ShaderBufferInstance.h"

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"

namespace Media {

ShaderBufferInstance::ShaderBufferInstance(const void* buffer) : buffer_(buffer) {}

ShaderBufferInstance::~ShaderBufferInstance() = default;

Gpu::Texture& ShaderBufferInstance::getCopyShaderResourceView()
{
    temporaryCopy_ = createCopy();
    return temporaryCopy_->createShaderResourceView();
}

ShaderResourceBuffer::ShaderResourceBuffer(ResourceBuffer& buffer) : ShaderBufferInstance(&buffer), buffer_(buffer) {}

ShaderResourceBuffer::ShaderResourceBuffer(std::shared_ptr<ResourceBuffer> shared)
    : ShaderBufferInstance(shared.get()), shared_(std::move(shared)), buffer_(*shared_)
{
}

ShaderResourceBuffer::~ShaderResourceBuffer() = default;

void ShaderResourceBuffer::setRenderTarget()
{
    buffer_.Direct3D.setRenderTarget(buffer_.createRenderTargetView());
}

Gpu::Texture& ShaderResourceBuffer::getRenderTargetView()
{
    return buffer_.createRenderTargetView();
}

Gpu::Texture& ShaderResourceBuffer::getShaderResourceView()
{
    return buffer_.createShaderResourceView();
}

Gpu::Texture& ShaderResourceBuffer::getUnorderedAccessView()
{
    return buffer_.createUnorderedAccessView();
}

std::unique_ptr<ResourceBuffer> ShaderResourceBuffer::createCopy()
{
    return buffer_.clone();
}

uint32_t ShaderResourceBuffer::getWidth() const
{
    return buffer_.width;
}

uint32_t ShaderResourceBuffer::getHeight() const
{
    return buffer_.height;
}

ShaderRenderBuffer::ShaderRenderBuffer(RenderBuffer& buffer) : ShaderBufferInstance(&buffer), buffer_(buffer) {}

ShaderRenderBuffer::~ShaderRenderBuffer() = default;

void ShaderRenderBuffer::setRenderTarget()
{
    buffer_.Direct3D.setRenderTarget(buffer_.createRenderTargetView());
}

Gpu::Texture& ShaderRenderBuffer::getRenderTargetView()
{
    return buffer_.createRenderTargetView();
}

Gpu::Texture& ShaderRenderBuffer::getShaderResourceView()
{
    return buffer_.createShaderResourceView();
}

Gpu::Texture& ShaderRenderBuffer::getUnorderedAccessView()
{
    return buffer_.createUnorderedAccessView();
}

std::unique_ptr<ResourceBuffer> ShaderRenderBuffer::createCopy()
{
    return buffer_.createResourceBuffer(true);
}

uint32_t ShaderRenderBuffer::getWidth() const
{
    return buffer_.width;
}

uint32_t ShaderRenderBuffer::getHeight() const
{
    return buffer_.height;
}

} // namespace Media
