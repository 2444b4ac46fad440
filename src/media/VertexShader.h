#pragma once

#include "gpu/Shader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Media {

class Direct3DService;

// A vertex shader with its input layout (made from its reflected signature). Loaded on any
// thread; bound on the render threads through the service's binding cache.
class VertexShader {
public:
    explicit VertexShader(Direct3DService& service);
    VertexShader();

    void loadFromMemory(const uint32_t* code, size_t words);
    template <size_t N> void loadFromMemory(const uint32_t (&code)[N]) { loadFromMemory(code, N); }

    const Gpu::VertexShader* get() const { return shader.get(); }
    void bind();

private:
    Direct3DService* service;
    std::unique_ptr<Gpu::VertexShader> shader;
};

} // namespace Media
