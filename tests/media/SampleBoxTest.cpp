#include "media/SampleBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

// A width x height quad centred on the origin as a 4-vertex strip, texture coordinates 0..1.
Media::VertexStream centredQuad(float width, float height)
{
    const Media::XYZ_UV corners[] = {
        {-width / 2, -height / 2, 0, 0, 0, 1, 0},
        {width / 2, -height / 2, 0, 1, 0, 1, 0},
        {-width / 2, height / 2, 0, 0, 1, 1, 0},
        {width / 2, height / 2, 0, 1, 1, 1, 0},
    };
    Media::VertexStream stream;
    stream.stride = sizeof(Media::XYZ_UV);
    stream.count = 4;
    stream.topology = Gpu::Topology::TriangleStrip;
    stream.bytes.resize(sizeof(corners));
    std::memcpy(stream.bytes.data(), corners, sizeof(corners));
    return stream;
}

// Scaled by (sx, sy), turned by degrees, then pixels of a w x h target to clip space (y down),
// with w growing along x by perspective per pixel.
Media::Matrix4 placed(float sx, float sy, float degrees, float w, float h, float perspective)
{
    const float turn = degrees * 3.14159265f / 180;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    return {{{sx * c * 2 / w, -sx * s * 2 / h, 0, perspective},
             {-sy * s * 2 / w, -sy * c * 2 / h, 0, 0},
             {0, 0, 1, 0},
             {0, 0, 0, 1}}};
}

// The rule's steps: one sample below 1.05 texels on both axes, a side of trunc(f / 2 + 1.5) up to
// 16 otherwise.
TEST(SampleBoxTest, FootprintRuleSteps)
{
    const struct {
        double fx, fy;
        Media::SampleBox box;
    } cases[] = {
        {1, 1, {1, 1}},    {1.04, 0.2, {1, 1}}, {1.06, 0.2, {2, 1}},  {1.02, 1.06, {2, 2}},
        {2.99, 3, {2, 3}}, {4, 4, {3, 3}},      {28.9, 29, {15, 16}}, {1e9, 0, {16, 1}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Media::footprintSampleBox(row.fx, row.fy), row.box) << row.fx << " x " << row.fy;
    }
}

// A 480 x 270 image on a 1920 x 1080 target: the box is found from the transform when it is the
// same at every pixel and far enough from a step, and refused otherwise.
TEST(SampleBoxTest, UniformBoxFromTheTransform)
{
    const Media::DrawExtent extent{480, 270, 1920, 1080};
    const struct {
        const char* what;
        float sx, sy, degrees, perspective;
        std::optional<Media::SampleBox> box;
    } cases[] = {
        {"at its size", 1, 1, 0, 0, Media::SampleBox{1, 1}},
        {"enlarged", 3, 2, 0, 0, Media::SampleBox{1, 1}},
        {"turned 30 degrees", 1, 1, 30, 0, Media::SampleBox{2, 2}},
        {"turned 2 degrees", 1, 1, 2, 0, Media::SampleBox{1, 1}},
        {"turned 3 degrees: 1.051 texels, at the step", 1, 1, 3, 0, std::nullopt},
        {"at half", 0.5f, 0.5f, 0, 0, Media::SampleBox{2, 2}},
        {"at a third: 3 texels, at a step", 1 / 3.0f, 1 / 3.0f, 0, 0, std::nullopt},
        {"at a quarter", 0.25f, 0.25f, 0, 0, Media::SampleBox{3, 3}},
        {"at a quarter turned 20 degrees", 0.25f, 0.25f, 20, 0, Media::SampleBox{4, 4}},
        {"halved along x only", 0.5f, 1.5f, 0, 0, Media::SampleBox{2, 1}},
        {"at a tenth", 0.1f, 0.1f, 0, 0, Media::SampleBox{6, 6}},
        {"under perspective", 1, 1, 0, 0.001f, std::nullopt},
        {"flattened to a line", 1, 0, 0, 0, std::nullopt},
    };
    for (const auto& row : cases) {
        const auto box = Media::uniformSampleBox(
            centredQuad(480, 270), placed(row.sx, row.sy, row.degrees, 1920, 1080, row.perspective), extent);
        EXPECT_EQ(box, row.box) << row.what;
    }
}

// Hostile sizes and matrices give no box rather than a wrong one or a fault.
TEST(SampleBoxTest, DegenerateDrawsGiveNoBox)
{
    const Media::Matrix4 nan = placed(std::nanf(""), 1, 0, 1920, 1080, 0);
    const Media::Matrix4 infinite = placed(INFINITY, 1, 0, 1920, 1080, 0);
    Media::Matrix4 behind = placed(1, 1, 0, 1920, 1080, 0);
    behind[3][3] = -1;
    for (const Media::Matrix4& matrix : {nan, infinite, behind}) {
        EXPECT_EQ(Media::uniformSampleBox(centredQuad(480, 270), matrix, {480, 270, 1920, 1080}), std::nullopt);
    }
    Media::VertexStream cut = centredQuad(480, 270);
    cut.bytes.resize(cut.bytes.size() - 1);
    EXPECT_EQ(Media::uniformSampleBox(cut, placed(1, 1, 0, 1920, 1080, 0), {480, 270, 1920, 1080}), std::nullopt);
    EXPECT_EQ(Media::uniformSampleBox(centredQuad(480, 270), placed(1, 1, 0, 0, 0, 0), {480, 270, 0, 0}), std::nullopt);
}

} // namespace
