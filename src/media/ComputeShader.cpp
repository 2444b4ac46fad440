/*
 * Wraps a GPU compute shader, built either from word code in memory or from cs_5_0 HLSL compiled
 * by ShaderCompile, and dispatches it on the Direct3D service's context after binding it there.
 */
#include "media/ComputeShader.h"

#include "media/Direct3DService.h"

#include <cassert>
#include <vector>

namespace Media {

ComputeShader::ComputeShader(Direct3DService& service) : service(&service) {}

ComputeShader::ComputeShader() : ComputeShader(System::Singleton<Media::Direct3DService>::get()) {}

void ComputeShader::loadFromMemory(const uint32_t* code, size_t words)
{
    // The old shader is released first; if building the new one throws, no shader is left loaded.
    shader.reset();
    shader = std::make_unique<Gpu::ComputeShader>(*service->device, std::vector<uint32_t>(code, code + words));
}

void ComputeShader::compileFromMemory(const char* sourceName, const char* sourceText, const char* entryPoint)
{
    const std::vector<uint32_t> code = ShaderCompile::compileFromMemory(sourceName, sourceText, entryPoint, "cs_5_0");
    loadFromMemory(code.data(), code.size());
}

void ComputeShader::dispatch(unsigned x, unsigned y, unsigned z)
{
    assert(shader != nullptr);
    service->bindComputeShader(shader.get());
    service->context->dispatch(x, y, z);
}

} // namespace Media
