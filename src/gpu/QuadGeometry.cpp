/*
 * Builds the two full-target quads from compiled-in SPIR-V and fixed vertex arrays. Each quad gets
 * its own vertex shader and its own vertex buffer filled from the matching array.
 */
#include "gpu/QuadGeometry.h"

#include "shaders/QuadPosition_vs.h"
#include "shaders/QuadTexcoord_vs.h"

namespace Gpu {

namespace {

// Four corners with z = 0 in triangle-strip order, (-1,-1), (1,-1), (-1,1), (1,1), at 3 floats, or
// 12 bytes, each.
constexpr float positionVertexData[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
// x, y, z, u, v and two unused floats (1, 0).
constexpr float texcoordVertexData[] = {
    -1, -1, 0, 0, 1, 1, 0, //
    1,  -1, 0, 1, 1, 1, 0, //
    -1, 1,  0, 0, 0, 1, 0, //
    1,  1,  0, 1, 0, 1, 0, //
};
// Each vertex is 7 floats × 4 bytes = 28 bytes, and 4 vertices take 112 bytes, so the array must
// match texcoordStride.
static_assert(sizeof(texcoordVertexData) == 4 * QuadGeometry::texcoordStride);

// N is taken from the array type, so the vector gets exactly the array's word count.
template <size_t N> std::vector<uint32_t> words(const uint32_t (&code)[N])
{
    return std::vector<uint32_t>(code, code + N);
}

} // namespace

QuadGeometry::QuadGeometry(Device& device)
    : positionVs(std::make_unique<VertexShader>(device, words(QuadPosition_vs))),
      texcoordVs(std::make_unique<VertexShader>(device, words(QuadTexcoord_vs))),
      positionVertices(BufferKind::Vertex, sizeof(positionVertexData), positionVertexData),
      texcoordVertices(BufferKind::Vertex, sizeof(texcoordVertexData), texcoordVertexData)
{
}

} // namespace Gpu
