#include "media/VertexList.h"

#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

namespace {

class VertexListDrawTest : public Direct3DTest {
protected:
    // Draws the list with its own plain-pass shaders into a cleared 2 x 2 target; positions are
    // clip coordinates (the object block holds the identity).
    std::vector<Pixel> drawn(const Media::VertexList& list, const Media::ResourceBuffer* image = nullptr)
    {
        Resource::ObjectConstants constants{};
        for (size_t i = 0; i < 4; ++i) {
            constants.projection[i][i] = 1;
        }
        constants.alpha = 1;
        resources().shaders.setObjectConstants(constants);
        Media::ResourceBuffer target(2, 2);
        const float clear[4] = {0, 0, 0, 0};
        target.clear(clear);
        service().bindRasterizerState(resources().rasterizerStates.get(0));
        service().bindBlendState(resources().blendStates.get(4), nullptr);
        service().bindSampler0(resources().samplerStates.get(6));
        service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0,
                                             image != nullptr ? image->getTexture() : nullptr);
        service().setRenderTarget(target.createRenderTargetView());
        list.setShader();
        list.draw();
        service().context->setRenderTarget(nullptr);
        service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
        return readHalfPixels(service(), *target.getTexture());
    }
};

TEST_F(VertexListDrawTest, SingleQuadAndQuadListsCoverTheTarget)
{
    Media::VertexListQuadPosColor list;
    list.vertices = {{-1, -1, 0, 0.5f, 0.25f, 1, 1},
                     {1, -1, 0, 0.5f, 0.25f, 1, 1},
                     {1, 1, 0, 0.5f, 0.25f, 1, 1},
                     {-1, 1, 0, 0.5f, 0.25f, 1, 1}};
    for (const Pixel& pixel : drawn(list)) {
        EXPECT_EQ(pixel, (Pixel{0.5f, 0.25f, 1, 1}));
    }
    // A fifth vertex makes the list go through a temporary triangle list; the quad is the same.
    list.vertices.push_back({0, 0, 0, 1, 1, 1, 1});
    for (const Pixel& pixel : drawn(list)) {
        EXPECT_EQ(pixel, (Pixel{0.5f, 0.25f, 1, 1}));
    }
}

TEST_F(VertexListDrawTest, TrianglesAndTexturedQuadsDrawWithTheirShaders)
{
    // One triangle over the lower-left half (in clip space y points up): the bottom-left pixel is
    // inside, the top-right one outside; the other two centres lie on the edge.
    Media::VertexListTrianglePosColor triangle;
    triangle.vertices = {{-1, -1, 0, 1, 0, 0, 1}, {1, -1, 0, 1, 0, 0, 1}, {-1, 1, 0, 1, 0, 0, 1}};
    const std::vector<Pixel> half = drawn(triangle);
    EXPECT_EQ(half[2], (Pixel{1, 0, 0, 1}));
    EXPECT_EQ(half[1], (Pixel{0, 0, 0, 0}));

    // The textured quad maps (u, v) = (0, 0) to the top-left pixel; vertex alpha scales it.
    auto image = makeHalfBuffer(2, 2, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}});
    Media::VertexListQuadPosUv quad;
    quad.vertices = {
        {-1, 1, 0, 0, 0, 0.5f, 0}, {1, 1, 0, 1, 0, 0.5f, 0}, {1, -1, 0, 1, 1, 0.5f, 0}, {-1, -1, 0, 0, 1, 0.5f, 0}};
    const std::vector<Pixel> pixels = drawn(quad, image.get());
    EXPECT_EQ(pixels[0], (Pixel{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(pixels[1], (Pixel{0, 0.5f, 0, 0.5f}));
    EXPECT_EQ(pixels[2], (Pixel{0, 0, 0.5f, 0.5f}));
    EXPECT_EQ(pixels[3], (Pixel{0.5f, 0.5f, 0.5f, 0.5f}));
}

// Each pass binds the pair of the vertex type; the normal-carrying types share their plain type's
// pairs, and binding a pair that is already current issues no context call.
TEST_F(VertexListDrawTest, PassesBindTheSharedPairsThroughTheCache)
{
    using List = Resource::ShaderList;
    Resource::ShaderList& shaders = resources().shaders;
    struct Case {
        void (Media::VertexList::*pass)() const;
        List::ObjectVertex textured;
        List::Object texturedPixel;
        List::ObjectVertex colored;
        List::Object coloredPixel;
    };
    const Case cases[] = {
        {&Media::VertexList::setShader, List::TexturedVertex, List::TexturedObject, List::ColoredVertex,
         List::ColoredObject},
        {&Media::VertexList::setShaderDepth, List::TexturedDepthVertex, List::TexturedDepth, List::ColoredDepthVertex,
         List::ColoredDepth},
        {&Media::VertexList::setShaderNormal, List::TexturedNormalVertex, List::TexturedNormal,
         List::ColoredNormalVertex, List::ColoredNormal},
        {&Media::VertexList::setShaderShadow, List::TexturedShadowVertex, List::TexturedShadow,
         List::ColoredShadowVertex, List::ColoredShadow},
    };
    const Media::VertexListTrianglePosUvNorm textured;
    const Media::VertexListQuadPosColor colored;
    for (const Case& test : cases) {
        (textured.*test.pass)();
        EXPECT_EQ(service().currentVertexShader, shaders.objectVertex(test.textured).get());
        EXPECT_EQ(service().currentPixelShader, shaders.object(test.texturedPixel).get());
        const Gpu::ContextStatistics before = service().context->statistics();
        (textured.*test.pass)();
        EXPECT_EQ(service().context->statistics().vertexShaderSets, before.vertexShaderSets);
        EXPECT_EQ(service().context->statistics().pixelShaderSets, before.pixelShaderSets);
        (colored.*test.pass)();
        EXPECT_EQ(service().currentVertexShader, shaders.objectVertex(test.colored).get());
        EXPECT_EQ(service().currentPixelShader, shaders.object(test.coloredPixel).get());
    }
}

} // namespace
