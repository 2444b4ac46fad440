#pragma once

#include "gpu/Context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Media {

class Direct3DService;
struct DrawExtent;

// Vertex layouts of 3D geometry; the sizes are the vertex-buffer strides.
struct XYZ_UV {
    float x, y, z;
    float u, v;
    float alpha;
    float spare;
};
struct XYZ_COL {
    float x, y, z;
    float r, g, b, a;
};
struct XYZ_UV_NORM {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float alpha;
    float spare;
};
struct XYZ_COL_NORM {
    float x, y, z;
    float nx, ny, nz;
    float r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_COL) == 28);
static_assert(sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL_NORM) == 40);

// Row-vector 4 x 4 matrix: p' = (x, y, z, 1) x M.
using Matrix4 = std::array<std::array<float, 4>, 4>;

// The vertices a list uploads for one draw.
struct VertexStream {
    std::vector<uint8_t> bytes;
    unsigned stride = 0;
    unsigned count = 0;
    Gpu::Topology topology = Gpu::Topology::TriangleList;
};

// Geometry of an object drawn in 3D: vertices of one type as quads or triangles. Built and merged
// on the render thread that draws it; drawing needs its shaders and targets bound by the caller.
class VertexList {
public:
    virtual ~VertexList() = default;
    // Without normals; a single quad goes through the shared dynamic quad.
    virtual void draw() const = 0;
    // With normals: computed per quad or triangle for the plain types, stored ones otherwise.
    virtual void drawWithNormal() const = 0;
    // Bind the shader pair of the vertex type (textured or coloured) for each 3D pass, through the
    // binding cache: no depth test; depth and translucent-layer buffers; normals for lighting; the
    // light-view depth of a shadow map.
    virtual void setShader() const = 0;
    // setShader with the textured pixel stage specialised to the box of samples every pixel takes,
    // found from the bound object block's matrix and the sizes; the general stage when they vary.
    virtual void setShaderFor(const DrawExtent& extent) const = 0;
    virtual void setShaderDepth() const = 0;
    virtual void setShaderNormal() const = 0;
    virtual void setShaderShadow() const = 0;
    virtual std::shared_ptr<VertexList> createInstance() const = 0;
    virtual bool isEmpty() const = 0;
    // Appends other's vertices transformed by m (alpha scaled by alphaFactor) when other has the
    // same vertex type; otherwise nothing.
    virtual void append(const std::shared_ptr<VertexList>& other, const Matrix4& m, float alphaFactor) = 0;

    // What draw / drawWithNormal upload.
    virtual VertexStream stream(bool withNormal) const = 0;
};

// Uploads a stream: 4-vertex strips into the shared dynamic quad of their stride, anything else
// into a temporary buffer.
void drawStream(Direct3DService& service, const VertexStream& stream);

template <typename T> class VertexListTemplate : public VertexList {
public:
    bool isEmpty() const override { return vertices.empty(); }
    void append(const std::shared_ptr<VertexList>& other, const Matrix4& m, float alphaFactor) override;
    void draw() const override;
    void drawWithNormal() const override;
    void setShader() const override;
    void setShaderFor(const DrawExtent& extent) const override;
    void setShaderDepth() const override;
    void setShaderNormal() const override;
    void setShaderShadow() const override;

    std::vector<T> vertices;
};

template <typename T> class VertexListQuadTemplate : public VertexListTemplate<T> {
public:
    VertexStream stream(bool withNormal) const override;
};

template <typename T> class VertexListTriangleTemplate : public VertexListTemplate<T> {
public:
    VertexStream stream(bool withNormal) const override;
};

#define SORVEL_VERTEX_LIST(Name, Base, Type)                                                                           \
    class Name : public Base<Type> {                                                                                   \
    public:                                                                                                            \
        std::shared_ptr<VertexList> createInstance() const override { return std::make_shared<Name>(); }               \
    };

SORVEL_VERTEX_LIST(VertexListQuadPosUv, VertexListQuadTemplate, XYZ_UV)
SORVEL_VERTEX_LIST(VertexListQuadPosColor, VertexListQuadTemplate, XYZ_COL)
SORVEL_VERTEX_LIST(VertexListTrianglePosUv, VertexListTriangleTemplate, XYZ_UV)
SORVEL_VERTEX_LIST(VertexListTrianglePosColor, VertexListTriangleTemplate, XYZ_COL)
SORVEL_VERTEX_LIST(VertexListQuadPosUvNorm, VertexListQuadTemplate, XYZ_UV_NORM)
SORVEL_VERTEX_LIST(VertexListQuadPosColorNorm, VertexListQuadTemplate, XYZ_COL_NORM)
SORVEL_VERTEX_LIST(VertexListTrianglePosUvNorm, VertexListTriangleTemplate, XYZ_UV_NORM)
SORVEL_VERTEX_LIST(VertexListTrianglePosColorNorm, VertexListTriangleTemplate, XYZ_COL_NORM)

#undef SORVEL_VERTEX_LIST

// The one shared unit quad of images placed in 3D.
class VertexListQuadPosUvCommon : public VertexListQuadPosUv {
public:
    // The shared list with corners (±width/2, ±height/2); every call overwrites it.
    static std::shared_ptr<VertexListQuadPosUvCommon> getQuad(unsigned width, unsigned height);
};

extern template class VertexListTemplate<XYZ_UV>;
extern template class VertexListTemplate<XYZ_COL>;
extern template class VertexListTemplate<XYZ_UV_NORM>;
extern template class VertexListTemplate<XYZ_COL_NORM>;
extern template class VertexListQuadTemplate<XYZ_UV>;
extern template class VertexListQuadTemplate<XYZ_COL>;
extern template class VertexListQuadTemplate<XYZ_UV_NORM>;
extern template class VertexListQuadTemplate<XYZ_COL_NORM>;
extern template class VertexListTriangleTemplate<XYZ_UV>;
extern template class VertexListTriangleTemplate<XYZ_COL>;
extern template class VertexListTriangleTemplate<XYZ_UV_NORM>;
extern template class VertexListTriangleTemplate<XYZ_COL_NORM>;

} // namespace Media
