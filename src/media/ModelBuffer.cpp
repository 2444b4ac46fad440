/*
 * Holds a loaded model's meshes, reports their weight for the cache and turns one mesh into a
 * drawable vertex list.
 */
#include "media/ModelBuffer.h"

namespace Media {

int64_t ModelBuffer::getCacheSize() const
{
    int64_t size = 0;
    for (const ModelMesh& mesh : meshes_) {
        // Each vertex is 32 bytes, so 100 vertices count 3200.
        size += static_cast<int64_t>(mesh.vertices.size() * sizeof(ModelVertex)) & ~int64_t{31};
    }
    return size;
}

std::shared_ptr<VertexList> ModelBuffer::createMeshVertexList(const ModelMesh& mesh, bool textured)
{
    if (textured) {
        auto list = std::make_shared<VertexListTrianglePosUvNorm>();
        list->vertices.reserve(mesh.vertices.size());
        for (const ModelVertex& v : mesh.vertices) {
            list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, 1.0f, 0.0f});
        }
        return list;
    }
    auto list = std::make_shared<VertexListTrianglePosColorNorm>();
    list->vertices.reserve(mesh.vertices.size());
    const auto& c = mesh.color;
    for (const ModelVertex& v : mesh.vertices) {
        // Only the mesh colour's first three entries reach the vertices.
        list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, c[0], c[1], c[2], 1.0f});
    }
    return list;
}

} // namespace Media
