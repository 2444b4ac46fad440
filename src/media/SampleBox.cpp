#include "media/SampleBox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace Media {

namespace {

// The pixel stage finds the footprint from derivatives between neighbouring pixels, a little off
// the exact gradient in float; within this fraction of a step the two may disagree.
constexpr double sampleBoxMargin = 0.01;

int boxSide(double footprint)
{
    return static_cast<int>(std::clamp(footprint * 0.5 + 1.5, 1.0, 16.0));
}

struct ScreenVertex {
    double x, y, w, u, v;
};

ScreenVertex screenVertex(const uint8_t* bytes, const Matrix4& m, const DrawExtent& extent)
{
    float f[5];
    std::memcpy(f, bytes, sizeof(f));
    std::array<double, 4> clip{};
    for (size_t j = 0; j < 4; ++j) {
        clip[j] = double(f[0]) * m[0][j] + double(f[1]) * m[1][j] + double(f[2]) * m[2][j] + m[3][j];
    }
    const double w = clip[3];
    return {(clip[0] / w * 0.5 + 0.5) * extent.targetWidth, (0.5 - clip[1] / w * 0.5) * extent.targetHeight, w, f[3],
            f[4]};
}

// The footprint of a triangle on the screen, or none when it covers no area.
std::optional<std::array<double, 2>> triangleFootprint(const ScreenVertex& a, const ScreenVertex& b,
                                                       const ScreenVertex& c, const DrawExtent& extent)
{
    const double e1x = b.x - a.x;
    const double e1y = b.y - a.y;
    const double e2x = c.x - a.x;
    const double e2y = c.y - a.y;
    const double det = e1x * e2y - e1y * e2x;
    if (!(std::abs(det) > 1e-9)) {
        return std::nullopt;
    }
    const auto gradient = [&](double d1, double d2) {
        return std::array<double, 2>{(d1 * e2y - d2 * e1y) / det, (d2 * e1x - d1 * e2x) / det};
    };
    const std::array<double, 2> du = gradient(b.u - a.u, c.u - a.u);
    const std::array<double, 2> dv = gradient(b.v - a.v, c.v - a.v);
    return std::array<double, 2>{extent.textureWidth * (std::abs(du[0]) + std::abs(du[1])),
                                 extent.textureHeight * (std::abs(dv[0]) + std::abs(dv[1]))};
}

} // namespace

SampleBox footprintSampleBox(double fx, double fy)
{
    if (fx < 1.05 && fy < 1.05) {
        return {};
    }
    return {boxSide(fx), boxSide(fy)};
}

std::optional<SampleBox> uniformSampleBox(const VertexStream& stream, const Matrix4& worldViewProjection,
                                          const DrawExtent& extent)
{
    // Textured vertices start with the position and the texture coordinates.
    if (stream.stride != 28 || stream.bytes.size() < size_t(stream.count) * stream.stride || stream.count < 3) {
        return std::nullopt;
    }
    std::vector<ScreenVertex> vertices;
    vertices.reserve(stream.count);
    for (unsigned i = 0; i < stream.count; ++i) {
        vertices.push_back(screenVertex(stream.bytes.data() + size_t(i) * stream.stride, worldViewProjection, extent));
    }
    // Equal w at every vertex: screen positions are an affine map of the texture coordinates, so
    // each triangle's derivatives are the same at all its pixels.
    const double w = vertices.front().w;
    for (const ScreenVertex& vertex : vertices) {
        if (!(w > 0) || !(std::abs(vertex.w - w) <= w * 1e-6) || !std::isfinite(vertex.x) || !std::isfinite(vertex.y)) {
            return std::nullopt;
        }
    }
    const bool strip = stream.topology == Gpu::Topology::TriangleStrip;
    const size_t triangles = strip ? vertices.size() - 2 : vertices.size() / 3;
    std::optional<SampleBox> box;
    for (size_t t = 0; t < triangles; ++t) {
        const size_t first = strip ? t : t * 3;
        const auto footprint = triangleFootprint(vertices[first], vertices[first + 1], vertices[first + 2], extent);
        if (!footprint) {
            continue;
        }
        const double fx = (*footprint)[0];
        const double fy = (*footprint)[1];
        if (!std::isfinite(fx) || !std::isfinite(fy)) {
            return std::nullopt;
        }
        // The rule is monotonic in each axis: the same box at the corners of the uncertain range is
        // the same box throughout it.
        const SampleBox own = footprintSampleBox(fx, fy);
        const double low = 1 - sampleBoxMargin;
        const double high = 1 + sampleBoxMargin;
        for (const auto& [x, y] :
             {std::pair{low, low}, std::pair{low, high}, std::pair{high, low}, std::pair{high, high}}) {
            if (!(footprintSampleBox(fx * x, fy * y) == own)) {
                return std::nullopt;
            }
        }
        if (box && !(*box == own)) {
            return std::nullopt;
        }
        box = own;
    }
    return box;
}

} // namespace Media
