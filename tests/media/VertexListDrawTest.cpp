#include "media/VertexList.h"

#include "media/PixelShader.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

namespace {

const char* vertexSource = R"(
    struct Output { float4 position : SV_Position; float4 color : COLOR; };
    Output main(float4 position : POSITION, float4 color : COLOR) {
        Output output;
        output.position = position;
        output.color = color;
        return output;
    })";

const char* pixelSource = R"(
    float4 main(float4 position : SV_Position, float4 color : COLOR) : SV_Target {
        return color;
    })";

class VertexListDrawTest : public Direct3DTest {
protected:
    // Draws the list into a cleared 2 x 2 target with a pass-through colour shader pair.
    std::vector<Pixel> drawn(const Media::VertexList& list)
    {
        auto vertexShader = Gpu::VertexShader::compile(*service().device, "vs.hlsl", vertexSource, "main");
        Media::PixelShader pixelShader;
        pixelShader.compileFromMemory("ps.hlsl", pixelSource, "main");
        Media::ResourceBuffer target(2, 2);
        const float clear[4] = {0, 0, 0, 0};
        target.clear(clear);
        service().bindRasterizerState(resources().rasterizerStates.get(0));
        service().bindBlendState(resources().blendStates.get(4), nullptr);
        service().bindVertexShader(vertexShader.get());
        service().bindPixelShader(pixelShader.get());
        service().setRenderTarget(target.createRenderTargetView());
        list.draw();
        service().context->setRenderTarget(nullptr);
        std::vector<Pixel> pixels = readHalfPixels(service(), *target.getTexture());
        // The shaders go with this test: leave no stale entries in the binding cache.
        service().bindVertexShader(nullptr);
        service().bindPixelShader(nullptr);
        return pixels;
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

} // namespace
