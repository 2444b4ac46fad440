/*
 * Holds one device vertex shader built from bytecode words and binds it through the service it was
 * given, or the singleton service by default. loadFromMemory replaces any earlier shader, and bind
 * needs one loaded.
 */
#include "media/VertexShader.h"

#include "media/Direct3DService.h"

#include <cassert>
#include <vector>

namespace Media {

VertexShader::VertexShader(Direct3DService& service) : service(&service) {}

VertexShader::VertexShader() : VertexShader(System::Singleton<Media::Direct3DService>::get()) {}

void VertexShader::loadFromMemory(const uint32_t* code, size_t words)
{
    shader.reset();
    shader = std::make_unique<Gpu::VertexShader>(*service->device, std::vector<uint32_t>(code, code + words));
}

void VertexShader::bind()
{
    assert(shader != nullptr);
    service->bindVertexShader(shader.get());
}

} // namespace Media
