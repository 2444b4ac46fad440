#pragma once

#include "gpu/Buffer.h"
#include "gpu/Shader.h"

#include <memory>

namespace Gpu {

class Device;

// The two full-target quads (triangle strips over clip space -1..1) with their built-in vertex
// shaders: position only (12-byte vertices) and position with texture coordinates (28-byte
// vertices; (-1, 1) maps to (0, 0) and (1, -1) to (1, 1)).
class QuadGeometry {
public:
    explicit QuadGeometry(Device& device);

    static constexpr uint32_t positionStride = 12;
    static constexpr uint32_t texcoordStride = 28;
    static constexpr uint32_t vertexCount = 4;

    const VertexShader& positionShader() const { return *positionVs; }
    const VertexShader& texcoordShader() const { return *texcoordVs; }
    const Buffer& positionQuad() const { return positionVertices; }
    const Buffer& texcoordQuad() const { return texcoordVertices; }

private:
    std::unique_ptr<VertexShader> positionVs;
    std::unique_ptr<VertexShader> texcoordVs;
    Buffer positionVertices;
    Buffer texcoordVertices;
};

} // namespace Gpu
