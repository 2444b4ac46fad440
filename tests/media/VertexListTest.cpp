/*
 * Checks how Media vertex lists turn their vertices into a VertexStream, read back here as raw
 * floats. The tests cover the topology, stride and order used for quads, and the normals inserted
 * after each position when asked. They also cover how append carries vertices of a matching type
 * through a matrix, and the cached centred quad from getQuad.
 */
#include "media/VertexList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Media;

const Matrix4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

std::vector<float> floats(const VertexStream& stream)
{
    std::vector<float> out(stream.bytes.size() / 4);
    std::memcpy(out.data(), stream.bytes.data(), stream.bytes.size());
    return out;
}

// x of each written vertex.
std::vector<float> xs(const VertexStream& stream)
{
    const std::vector<float> all = floats(stream);
    std::vector<float> out;
    // Stepping by stride / 4 lands on each vertex's first float, its x, because the stride is
    // counted in bytes.
    for (size_t i = 0; i < all.size(); i += stream.stride / 4) {
        out.push_back(all[i]);
    }
    return out;
}

VertexListQuadPosUv flatQuad()
{
    VertexListQuadPosUv list;
    // x tags the vertex: 0, 1, 2, 3 around the edge (P0 top left, clockwise).
    list.vertices = {{0, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 0}};
    return list;
}

TEST(VertexListTest, QuadsAreWrittenAsStripOrTriangleList)
{
    VertexListQuadPosUv list = flatQuad();
    VertexStream single = list.stream(false);
    EXPECT_EQ(single.topology, Gpu::Topology::TriangleStrip);
    EXPECT_EQ(single.stride, 28u);
    // The stream holds four vertices of 28 bytes each, and the x order 0, 1, 0, 1 fits a strip of
    // P0, P1, P3, P2, whose shared edge is the diagonal P1-P3.
    EXPECT_EQ(xs(single), (std::vector<float>{0, 1, 0, 1}));

    // A fifth vertex is no whole quad: one quad as a list, not the shared strip.
    list.vertices.push_back({9, 9, 9, 0, 0, 1, 0});
    VertexStream five = list.stream(false);
    EXPECT_EQ(five.topology, Gpu::Topology::TriangleList);
    // Six vertices are the two triangles of the first quad; the odd fifth vertex is not written.
    EXPECT_EQ(five.count, 6u);
    EXPECT_EQ(five.bytes.size(), 6u * 28);
}

TEST(VertexListTest, NormalsPerQuadAndTriangle)
{
    VertexListQuadPosUv list = flatQuad();
    const std::vector<float> flat = floats(list.stream(true));
    // (P3 - P0) x (P1 - P0) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_EQ(std::vector<float>(flat.begin() + 3, flat.begin() + 6), (std::vector<float>{0, 0, -1}));
    // With normals on, the u, v, alpha and spare values follow the normal unchanged.
    EXPECT_EQ(std::vector<float>(flat.begin() + 6, flat.begin() + 10), (std::vector<float>{0, 0, 1, 0}));

    // P2 folded back over P1-P3: the halves face opposite ways, so the split moves to P0-P2.
    VertexListQuadPosUv folded = flatQuad();
    folded.vertices[2].x = 0.2f;
    folded.vertices[2].y = 0.2f;
    const VertexStream rotated = folded.stream(true);
    EXPECT_EQ(xs(rotated)[0], 1.0f) << "P1 leads after the rotation";
    EXPECT_EQ(xs(folded.stream(false))[0], 0.0f) << "draw keeps P1-P3";

    VertexListTrianglePosColor triangles;
    triangles.vertices = {{0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 1}, {5, 5, 5, 1, 1, 1, 1}};
    const VertexStream lit = triangles.stream(true);
    // The lone fourth vertex is no whole triangle, so only three are written.
    EXPECT_EQ(lit.count, 3u);
    const std::vector<float> values = floats(lit);
    // (P2 - P0) x (P1 - P0) = (0, 1, 0) x (1, 0, 0).
    EXPECT_EQ(std::vector<float>(values.begin() + 3, values.begin() + 6), (std::vector<float>{0, 0, -1}));
}

TEST(VertexListTest, AppendTransformsMatchingTypesOnly)
{
    auto target = std::make_shared<VertexListQuadPosUv>();
    auto source = std::make_shared<VertexListTrianglePosUv>();
    source->vertices = {{1, 2, 3, 0.5f, 0.25f, 0.8f, 7}};
    Matrix4 m = identity;
    m[3] = {10, 20, 30, 2}; // translate, then divide by w = 2
    // Rows act on the point as (x, y, z, 1): (1, 2, 3) becomes (11, 22, 33) with w = 2, so (5.5,
    // 11, 16.5); alpha is 0.8 times the 0.5 passed in.
    target->append(source, m, 0.5f);
    ASSERT_EQ(target->vertices.size(), 1u);
    const XYZ_UV& v = target->vertices[0];
    EXPECT_FLOAT_EQ(v.x, 5.5f);
    EXPECT_FLOAT_EQ(v.y, 11);
    EXPECT_FLOAT_EQ(v.z, 16.5f);
    EXPECT_FLOAT_EQ(v.alpha, 0.4f);
    EXPECT_FLOAT_EQ(v.spare, 7);
    EXPECT_FLOAT_EQ(source->vertices[0].alpha, 0.8f);

    auto colours = std::make_shared<VertexListQuadPosColor>();
    colours->vertices = {{0, 0, 0, 1, 1, 1, 1}};
    // A colour list does not match a UV target, so nothing is added.
    target->append(colours, identity, 1);
    EXPECT_EQ(target->vertices.size(), 1u);

    auto normals = std::make_shared<VertexListQuadPosColorNorm>();
    auto withNormal = std::make_shared<VertexListTrianglePosColorNorm>();
    withNormal->vertices = {{1, 0, 0, 0, 1, 0, 1, 1, 1, 1}};
    Matrix4 scale = identity;
    // Scaling y by 3 turns the normal (0, 1, 0) into (0, 3, 0).
    scale[1][1] = 3;
    normals->append(withNormal, scale, 1);
    EXPECT_FLOAT_EQ(normals->vertices[0].ny, 3) << "normals are transformed, not re-normalised";

    // A matrix that sends the point to w = 0 leaves it undivided rather than infinite.
    Matrix4 flat = identity;
    flat[3][3] = 0;
    normals->append(withNormal, flat, 1);
    ASSERT_EQ(normals->vertices.size(), 2u);
    EXPECT_FLOAT_EQ(normals->vertices[1].x, 1);
    EXPECT_FLOAT_EQ(normals->vertices[1].ny, 1);
    // Two vertices make no whole quad, and the instance built from them is empty.
    EXPECT_TRUE(normals->createInstance()->isEmpty());
}

TEST(VertexListTest, SharedQuadHasTheSizeAsked)
{
    auto quad = VertexListQuadPosUvCommon::getQuad(100, 50);
    ASSERT_EQ(quad->vertices.size(), 4u);
    // A 100 x 50 quad is centred on the origin, spanning ±50 by ±25.
    EXPECT_FLOAT_EQ(quad->vertices[0].x, -50);
    EXPECT_FLOAT_EQ(quad->vertices[0].y, -25);
    EXPECT_FLOAT_EQ(quad->vertices[2].x, 50);
    EXPECT_FLOAT_EQ(quad->vertices[2].y, 25);
    EXPECT_FLOAT_EQ(quad->vertices[2].u, 1);
    // A second request gives back the same shared object, even for another size.
    EXPECT_EQ(VertexListQuadPosUvCommon::getQuad(2, 2), quad);
}

} // namespace
