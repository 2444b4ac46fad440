#pragma once

#include "media/VertexList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Media {

// One corner of a model triangle as the OBJ reader leaves it.
struct ModelVertex {
    float x, y, z;
    float u, v;
    float nx, ny, nz;
};
static_assert(sizeof(ModelVertex) == 32);

// One group of faces with its material.
struct ModelMesh {
    // Three per triangle, in drawing order.
    std::vector<ModelVertex> vertices;
    // Full path of the diffuse texture; empty when none.
    std::wstring texture;
    // Diffuse colour and opacity.
    std::array<float, 4> color{0.5f, 0.5f, 0.5f, 1.0f};
    // Multiplies the output view's zoom when drawn.
    std::array<float, 3> scale{100.0f, 100.0f, 100.0f};
};

// A loaded 3D model: its meshes in file order. Built once by the reader, then read-only and
// shared between the model cache and the render threads.
class ModelBuffer {
public:
    explicit ModelBuffer(std::vector<ModelMesh> meshes) : meshes_(std::move(meshes)) {}

    const std::vector<ModelMesh>& getMeshes() const { return meshes_; }
    // What the model cache counts: each mesh's vertex bytes rounded down to a multiple of 32.
    int64_t getCacheSize() const;

    // The mesh's triangles with normals, textured or in the mesh colour; the vertices are opaque,
    // as the drawing applies the mesh opacity once, through the object's alpha.
    static std::shared_ptr<VertexList> createMeshVertexList(const ModelMesh& mesh, bool textured);

private:
    std::vector<ModelMesh> meshes_;
};

} // namespace Media
