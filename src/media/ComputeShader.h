#pragma once

#include "gpu/Shader.h"
#include "media/ShaderCompile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Media {

class Direct3DService;

// A compute shader. Loaded on any thread; dispatched on the render threads, with resources and
// unordered-access views bound by the caller.
class ComputeShader : public ShaderBase, public ShaderCompile {
public:
    explicit ComputeShader(Direct3DService& service);
    ComputeShader();

    void loadFromMemory(const uint32_t* code, size_t words);
    template <size_t N> void loadFromMemory(const uint32_t (&code)[N]) { loadFromMemory(code, N); }
    // cs_5_0 HLSL text; the compiler's message becomes the exception's note.
    void compileFromMemory(const char* sourceName, const char* sourceText, const char* entryPoint);

    const Gpu::ComputeShader* get() const { return shader.get(); }
    void dispatch(unsigned x, unsigned y, unsigned z);

private:
    Direct3DService* service;
    std::unique_ptr<Gpu::ComputeShader> shader;
};

} // namespace Media
