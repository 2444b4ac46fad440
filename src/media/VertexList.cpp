/*
 * Implements the vertex lists. stream turns the stored vertices into upload bytes, draw and
 * drawWithNormal hand that stream to drawStream, append merges another list through a matrix, and
 * the setShader family binds the shader pair that matches whether the vertex type is textured. A
 * list holding exactly one quad becomes a 4-vertex strip; otherwise each quad becomes six vertices
 * of a triangle list. Normals are either the stored ones or computed from positions. The twelve
 * explicit instantiations at the end supply every template the header declares extern.
 */
#include "media/VertexList.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/SampleBox.h"
#include "resource/ResourceService.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Media {

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The zero vector stays zero.
Vec3 normalize(Vec3 v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

template <typename T> Vec3 position(const T& v)
{
    return {v.x, v.y, v.z};
}

// The types with normals are exactly the 40-byte ones, as the header's static_asserts fix; the
// plain types are 28 bytes.
template <typename T> constexpr bool hasNormal = sizeof(T) == 40;
template <typename T> constexpr bool isTextured = std::is_same_v<T, XYZ_UV> || std::is_same_v<T, XYZ_UV_NORM>;

// The vertex and pixel shader of one 3D pass: the types with normals use their plain type's pairs.
template <typename T>
void bindObjectShaders(Resource::ShaderList::ObjectVertex textured, Resource::ShaderList::Object texturedPixel,
                       Resource::ShaderList::ObjectVertex colored, Resource::ShaderList::Object coloredPixel)
{
    Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
    shaders.objectVertex(isTextured<T> ? textured : colored).bind();
    System::Singleton<Media::Direct3DService>::get().bindPixelShader(
        shaders.object(isTextured<T> ? texturedPixel : coloredPixel).get());
}

// Position then the 16 bytes after the position (and normal): texture coordinates, alpha and
// spare, or the colour.
template <typename T> const float* tail(const T& v)
{
    return reinterpret_cast<const float*>(&v) + (hasNormal<T> ? 6 : 3);
}

// Emits 7 floats (28 bytes) without a normal or 10 floats (40 bytes) with one, matching the stride
// stream sets. A type with stored normals drawn without them drops those three floats, and a given
// normal replaces the stored one.
template <typename T> void writeVertex(std::vector<uint8_t>& out, const T& v, bool withNormal, const Vec3* normal)
{
    const float* p = reinterpret_cast<const float*>(&v);
    float data[10];
    size_t n = 0;
    data[n++] = p[0];
    data[n++] = p[1];
    data[n++] = p[2];
    if (withNormal) {
        const Vec3 value = normal != nullptr ? *normal : Vec3{p[3], p[4], p[5]};
        data[n++] = value.x;
        data[n++] = value.y;
        data[n++] = value.z;
    }
    std::memcpy(data + n, tail(v), 16);
    n += 4;
    const size_t at = out.size();
    out.resize(at + n * 4);
    std::memcpy(out.data() + at, data, n * 4);
}

// Multiplies the row vector (x, y, z, 1) by m, so row 3 is the translation. With m the identity
// except m[3] = {5, 0, 0, 1}, the point (1, 2, 3) gives (6, 2, 3, 1).
std::array<float, 4> transform(const Matrix4& m, float x, float y, float z)
{
    std::array<float, 4> out{};
    for (size_t j = 0; j < 4; ++j) {
        out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
    }
    return out;
}

// A point the matrix sends to infinity (w = 0) keeps its undivided coordinates instead of becoming
// infinite or NaN, which would poison the whole list's draw.
float divisor(float w)
{
    return w != 0 ? w : 1;
}

} // namespace

void drawStream(Direct3DService& service, const VertexStream& stream)
{
    // Exactly four strip vertices fit the shared dynamic quad: 4 x 28 = 112 or 4 x 40 = 160 bytes
    // are copied into its vertices before update and draw.
    if (stream.topology == Gpu::Topology::TriangleStrip && stream.count == 4) {
        Resource::ShaderList& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
        // Stride 28 picks the plain quad. Any other stride, which stream only sets to 40, picks
        // the quad with normals.
        VertexBufferCommon& quad = stream.stride == 28 ? shaders.dynamicQuad() : shaders.dynamicNormalQuad();
        std::memcpy(quad.vertices(), stream.bytes.data(), stream.bytes.size());
        quad.update(service);
        quad.draw(service);
        return;
    }
    VertexBufferCommon buffer;
    buffer.create(stream.bytes.data(), stream.count, stream.stride, stream.topology);
    buffer.draw(service);
    // The context copied the vertices at the draw; the buffer may go.
    service.context->setVertexBuffer(nullptr, 0, 0);
}

template <typename T>
void VertexListTemplate<T>::append(const std::shared_ptr<VertexList>& other, const Matrix4& m, float alphaFactor)
{
    // The cast matches by vertex type alone, so quad and triangle lists of the same type both
    // pass. A list of another type leaves this one unchanged.
    const auto* same = dynamic_cast<const VertexListTemplate<T>*>(other.get());
    if (same == nullptr) {
        return;
    }
    vertices.reserve(vertices.size() + same->vertices.size());
    for (const T& source : same->vertices) {
        T v = source;
        const std::array<float, 4> p = transform(m, source.x, source.y, source.z);
        const float w = divisor(p[3]);
        v.x = p[0] / w;
        v.y = p[1] / w;
        v.z = p[2] / w;
        if constexpr (hasNormal<T>) {
            // The normal is transformed as the difference between the moved tip (position +
            // normal) and the moved position. Translation therefore cancels but scale stays:
            // scaling by 2 turns (0, 1, 0) into (0, 2, 0), and the result is not renormalised.
            const std::array<float, 4> q =
                transform(m, source.x + source.nx, source.y + source.ny, source.z + source.nz);
            const float qw = divisor(q[3]);
            v.nx = q[0] / qw - v.x;
            v.ny = q[1] / qw - v.y;
            v.nz = q[2] / qw - v.z;
        }
        if constexpr (isTextured<T>) {
            v.alpha *= alphaFactor;
        } else {
            v.a *= alphaFactor;
        }
        vertices.push_back(v);
    }
}

template <typename T> void VertexListTemplate<T>::draw() const
{
    drawStream(System::Singleton<Media::Direct3DService>::get(), this->stream(false));
}

template <typename T> void VertexListTemplate<T>::drawWithNormal() const
{
    drawStream(System::Singleton<Media::Direct3DService>::get(), this->stream(true));
}

template <typename T> void VertexListTemplate<T>::setShader() const
{
    using List = Resource::ShaderList;
    bindObjectShaders<T>(List::TexturedVertex, List::TexturedObject, List::ColoredVertex, List::ColoredObject);
}

template <typename T> void VertexListTemplate<T>::setShaderFor(const DrawExtent& extent) const
{
    using List = Resource::ShaderList;
    if constexpr (isTextured<T>) {
        List& shaders = System::Singleton<Resource::ResourceService>::get().shaders;
        // The block holds the transpose of the matrix.
        const auto& block = shaders.objectConstants().projection;
        Matrix4 matrix{};
        // Transposes the block back into the row-vector Matrix4 that uniformSampleBox takes. The
        // stream without normals is built here to measure the sample box, separately from the one
        // draw builds.
        for (size_t r = 0; r < 4; ++r) {
            for (size_t c = 0; c < 4; ++c) {
                matrix[r][c] = block[c][r];
            }
        }
        const List::Object pixel =
            List::texturedPlain(uniformSampleBox(this->stream(false), matrix, extent), shaders.objectConstants().blend);
        bindObjectShaders<T>(List::TexturedVertex, pixel, List::ColoredVertex, List::ColoredObject);
    } else {
        setShader();
    }
}

template <typename T> void VertexListTemplate<T>::setShaderDepth() const
{
    using List = Resource::ShaderList;
    bindObjectShaders<T>(List::TexturedDepthVertex, List::TexturedDepth, List::ColoredDepthVertex, List::ColoredDepth);
}

template <typename T> void VertexListTemplate<T>::setShaderNormal() const
{
    using List = Resource::ShaderList;
    bindObjectShaders<T>(List::TexturedNormalVertex, List::TexturedNormal, List::ColoredNormalVertex,
                         List::ColoredNormal);
}

template <typename T> void VertexListTemplate<T>::setShaderShadow() const
{
    using List = Resource::ShaderList;
    bindObjectShaders<T>(List::TexturedShadowVertex, List::TexturedShadow, List::ColoredShadowVertex,
                         List::ColoredShadow);
}

template <typename T> VertexStream VertexListQuadTemplate<T>::stream(bool withNormal) const
{
    const std::vector<T>& v = this->vertices;
    VertexStream out;
    out.stride = withNormal ? 40 : 28;
    // Vertices past the last multiple of four are ignored. 12 vertices give 3 quads and 18 list
    // vertices, exactly 4 give a 4-vertex strip, and 7 give one quad as 6 list vertices.
    const size_t quads = v.size() / 4;
    const bool single = v.size() == 4;
    out.topology = single ? Gpu::Topology::TriangleStrip : Gpu::Topology::TriangleList;
    out.count = unsigned(single ? 4 : quads * 6);
    for (size_t q = 0; q < quads; ++q) {
        const T* p[4] = {&v[q * 4], &v[q * 4 + 1], &v[q * 4 + 2], &v[q * 4 + 3]};
        Vec3 normal{};
        const Vec3* computed = nullptr;
        // Stored normals are used as they are. For plain types, n1 is the normal of triangle 0, 1,
        // 3 and n2 that of triangle 3, 1, 2, and their normalised sum is the one normal written
        // for all four corners.
        if (withNormal && !hasNormal<T>) {
            const Vec3 n1 = cross(position(*p[3]) - position(*p[0]), position(*p[1]) - position(*p[0]));
            const Vec3 n2 = cross(position(*p[2]) - position(*p[3]), position(*p[1]) - position(*p[3]));
            normal = normalize({n1.x + n2.x, n1.y + n2.y, n1.z + n2.z});
            computed = &normal;
            // Rotating the corners by one makes the two triangles share the diagonal 0–2 instead
            // of 1–3; the normal already computed is kept.
            if (dot(n1, n2) < 0) {
                // The halves face opposite ways: split along the other diagonal.
                const T* first = p[0];
                p[0] = p[1];
                p[1] = p[2];
                p[2] = p[3];
                p[3] = first;
            }
        }
        // order lists the triangles 0, 1, 3 and 3, 1, 2; strip 0, 1, 3, 2 gives the same two
        // triangles as a strip.
        const int order[] = {0, 1, 3, 3, 1, 2};
        const int strip[] = {0, 1, 3, 2};
        if (single) {
            for (int i : strip) {
                writeVertex(out.bytes, *p[i], withNormal, computed);
            }
        } else {
            for (int i : order) {
                writeVertex(out.bytes, *p[i], withNormal, computed);
            }
        }
    }
    return out;
}

template <typename T> VertexStream VertexListTriangleTemplate<T>::stream(bool withNormal) const
{
    const std::vector<T>& v = this->vertices;
    VertexStream out;
    out.stride = withNormal ? 40 : 28;
    out.topology = Gpu::Topology::TriangleList;
    // Vertices past a multiple of three are ignored. Each plain triangle's normal is the
    // normalised cross product of edges 0 to 2 and 0 to 1, in that order.
    const size_t triangles = v.size() / 3;
    out.count = unsigned(triangles * 3);
    for (size_t t = 0; t < triangles; ++t) {
        Vec3 normal{};
        const Vec3* computed = nullptr;
        if (withNormal && !hasNormal<T>) {
            normal = normalize(
                cross(position(v[t * 3 + 2]) - position(v[t * 3]), position(v[t * 3 + 1]) - position(v[t * 3])));
            computed = &normal;
        }
        for (size_t i = 0; i < 3; ++i) {
            writeVertex(out.bytes, v[t * 3 + i], withNormal, computed);
        }
    }
    return out;
}

std::shared_ptr<VertexListQuadPosUvCommon> VertexListQuadPosUvCommon::getQuad(unsigned width, unsigned height)
{
    // One list serves the whole program and is created on first use. Each call rewrites its
    // corners, so a caller holding an earlier result sees the newest size.
    static const std::shared_ptr<VertexListQuadPosUvCommon> shared = std::make_shared<VertexListQuadPosUvCommon>();
    const float w = float(width) / 2;
    const float h = float(height) / 2;
    // Width 100 and height 50 give corners (±50, ±25) at z 0, with u and v running 0 to 1 and
    // alpha 1. Being four vertices, the list streams as a single strip.
    shared->vertices = {
        {-w, -h, 0, 0, 0, 1, 0},
        {w, -h, 0, 1, 0, 1, 0},
        {w, h, 0, 1, 1, 1, 0},
        {-w, h, 0, 0, 1, 1, 0},
    };
    return shared;
}

template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListQuadTemplate<XYZ_UV>;
template class VertexListQuadTemplate<XYZ_COL>;
template class VertexListQuadTemplate<XYZ_UV_NORM>;
template class VertexListQuadTemplate<XYZ_COL_NORM>;
template class VertexListTriangleTemplate<XYZ_UV>;
template class VertexListTriangleTemplate<XYZ_COL>;
template class VertexListTriangleTemplate<XYZ_UV_NORM>;
template class VertexListTriangleTemplate<XYZ_COL_NORM>;

} // namespace Media
