/*
 * Tests the object shaders of Resource::ShaderList by drawing small quads into tiny render targets
 * and reading the pixels back, comparing them with values computed on the CPU with the
 * LightingReference helpers. The helpers at the top build object constant blocks, clip-space
 * matrices and coloured quads. The fixture binds default rasterizer, blend and sampler states
 * before each test, and unbinds shaders, the render target and the pixel resources after it. Each
 * draw follows one order: set the constants, bind the inputs and targets, pick a setShader
 * variant, draw, then unbindTargets before anything is read back or rebound.
 */
#include "resource/ShaderList.h"

#include "media/GpuBuffers.h"
#include "media/RenderBuffer.h"
#include "media/SampleBox.h"
#include "media/VertexList.h"
#include "support/Direct3DFixture.h"
#include "support/LightingReference.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace LightingReference;

namespace {

using List = Resource::ShaderList;

// The object block for a row-vector matrix m (the block holds its transpose).
Resource::ObjectConstants objectConstants(const Media::Matrix4& m, float alpha, int blend)
{
    // Value-initialised, so every field this function does not set, such as shine, starts at zero.
    Resource::ObjectConstants constants{};
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            // Element [r][c] of the block comes from m[c][r]. For example, the translation row (0,
            // 0, z, 1) of screen lands in the block's last column.
            constants.projection[r][c] = m[c][r];
        }
    }
    constants.alpha = alpha;
    constants.blend = blend;
    // normalWorld becomes the identity, so normals pass through unchanged unless a test overwrites
    // it, as the normal test does.
    for (size_t i = 0; i < 4; ++i) {
        constants.normalWorld[i][i] = 1;
    }
    return constants;
}

// Used where the vertices are already in clip space, as colouredQuad's corners are, so positions
// reach the rasterizer unchanged.
const Media::Matrix4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Pixels of a w x h target to clip space (y down), every vertex moved to depth z.
Media::Matrix4 screen(float w, float h, float z)
{
    // The third column is all zero and the fourth row holds z, so with w = 1 each vertex's own z
    // is dropped for z. There is no x or y offset: on a 2-wide target x = 1 maps to clip 1, and y
    // = 1 maps to clip -1.
    return {{{2 / w, 0, 0, 0}, {0, -2 / h, 0, 0}, {0, 0, 0, 0}, {0, 0, z, 1}}};
}

// Clip-space corners clockwise on the target from the top left: a front face.
const float frontCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

// A coloured quad over the whole target at depth z.
std::shared_ptr<Media::VertexListQuadPosColor> colouredQuad(const Pixel& straight, float z)
{
    // The vertices carry straight (unpremultiplied) colour. The tests expect the result as
    // premultiplied(straight, 1), so the shader path is expected to premultiply it.
    auto list = std::make_shared<Media::VertexListQuadPosColor>();
    for (const auto& corner : frontCorners) {
        list->vertices.push_back({corner[0], corner[1], z, straight[0], straight[1], straight[2], straight[3]});
    }
    return list;
}

// Multiplies the colour by its own alpha and an extra opacity. For example, (1, 0.5, 0.25, 0.5) at
// alpha 1 gives (0.5, 0.25, 0.125, 0.5).
Pixel premultiplied(const Pixel& straight, float alpha)
{
    return {straight[0] * straight[3] * alpha, straight[1] * straight[3] * alpha, straight[2] * straight[3] * alpha,
            straight[3] * alpha};
}

// Premultiplied source-over: out = s + d * (1 - s.a) on every channel. Half-strength green (0,
// 0.5, 0, 0.5) over red gives (1, 0.5, 0, 1)... wait, red channel: 0 + 1 * 0.5 = 0.5, so the
// result is (0.5, 0.5, 0, 1).
Pixel over(const Pixel& source, const Pixel& destination)
{
    Pixel out{};
    for (size_t k = 0; k < 4; ++k) {
        out[k] = source[k] + destination[k] * (1 - source[3]);
    }
    return out;
}

Pixel scale(const Pixel& v, float f)
{
    return {v[0] * f, v[1] * f, v[2] * f, v[3] * f};
}

// Each channel gets its own tolerance from halfTolerance of the expected value, because targets
// are read back as half floats.
void expectPixel(const Pixel& drawn, const Pixel& expected, const std::string& what)
{
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(drawn[k], expected[k], halfTolerance(expected[k])) << what << " channel " << k;
    }
}

// Each test runs on the Direct3DTest device and shares its resource lists. SetUp and TearDown
// bracket every test so that the bound state is the same at the start of each one.
class ObjectShaderTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        service().bindRasterizerState(resources().rasterizerStates.get(0));
        service().bindBlendState(resources().blendStates.get(0), nullptr);
        service().bindSampler0(resources().samplerStates.get(1));
    }

    void TearDown() override
    {
        // The shaders stay in the list, but leave the cache as other suites expect it.
        service().bindVertexShader(nullptr);
        service().bindPixelShader(nullptr);
        service().bindSampler0(nullptr);
        Gpu::Context& context = *service().context;
        context.setRenderTarget(nullptr);
        // Clears pixel shader slots 0 through 9. The tests here bind slots 0, 1 and 4.
        for (uint32_t slot = 0; slot < 10; ++slot) {
            context.setShaderResource(Gpu::ShaderStage::Pixel, slot, nullptr);
        }
    }

    // A width x height frame cleared to colour, with its depth companions cleared.
    std::unique_ptr<Media::RenderBuffer> makeFrame(uint32_t width, uint32_t height, const Pixel& colour)
    {
        auto frame = std::make_unique<Media::RenderBuffer>();
        frame->createTexture2D(width, height);
        service().context->clearRenderTarget(frame->createRenderTargetView(), colour.data());
        return frame;
    }

    // Binds the frame with its depth and layer buffers (and the normal buffers when withNormal).
    void bindDepthTargets(Media::RenderBuffer& frame, bool withNormal)
    {
        // The count passed below takes a prefix of this array: 3 binds depth, layer colour and
        // layer depth, and 5 adds both normal buffers. The normal views must therefore stay last.
        Gpu::Texture* views[] = {
            &frame.getDepthBuffer().createUnorderedAccessView(),
            &frame.getTransparentBuffer().createUnorderedAccessView(),
            &frame.getTransparentDepthBuffer().createUnorderedAccessView(),
            &frame.getNormalBuffer().createUnorderedAccessView(),
            &frame.getNormalTransparentBuffer().createUnorderedAccessView(),
        };
        service().setRenderTargetAndUnorderedAccessViews(frame.createRenderTargetView(), withNormal ? 5 : 3, views);
    }

    void unbindTargets() { service().context->setRenderTarget(nullptr); }

    // Only the first value is used. This suits the 1 x 1 frames of the depth test, and the 1 asks
    // for one float per texel.
    float depthAt(Media::ResourceBuffer& buffer) { return readFloatValues(service(), *buffer.getTexture(), 1)[0]; }
    // Returns only the first pixel, for the 1 x 1 frames.
    Pixel pixelAt(const Gpu::Texture& texture) { return readHalfPixels(service(), texture)[0]; }
};

// Plain passes (no depth test): textured and coloured objects for blend mode 0 and a blend mode
// read against the frame copy.
TEST_F(ObjectShaderTest, PlainPassesBlendTheObjectOverTheFrame)
{
    // The frame is opaque, so every expected result after over() has alpha 1.
    const Pixel frameColour = {0.2f, 0.4f, 0.6f, 1};
    const Pixel texel = {0.4f, 0.2f, 0.1f, 0.5f}; // premultiplied
    const Pixel straight = {1, 0.5f, 0.25f, 0.5f};
    struct Case {
        bool textured;
        int blend;
        float alpha;
        float vertexAlpha;
    };
    // Fields: textured, blend mode, constant alpha, vertex alpha. Vertex alpha only reaches the
    // textured quads; colouredQuad takes no per-vertex opacity.
    const Case cases[] = {
        {true, 0, 1, 1},  {true, 0, 0.5f, 0.5f}, {true, 3, 0.8f, 1},  {true, 5, 1, 0.5f},
        {false, 0, 1, 1}, {false, 0, 0.5f, 1},   {false, 3, 0.8f, 1}, {false, 12, 1, 1},
    };
    // All four texels are equal, so every pixel expects the same value however the image is
    // sampled.
    auto image = makeHalfBuffer(2, 2, {texel, texel, texel, texel});
    for (const Case& test : cases) {
        const std::string what = std::string(test.textured ? "textured" : "coloured") + " blend " +
                                 std::to_string(test.blend) + " alpha " + std::to_string(test.alpha);
        auto frame = makeFrame(2, 2, frameColour);
        // Taken after the clear, so the copy bound at slot 1 holds frameColour. That matches the d
        // used for the blend modes below.
        auto frameCopy = frame->createResourceBuffer(true);
        resources().shaders.setObjectConstants(
            objectConstants(test.textured ? screen(2, 2, 0) : identity, test.alpha, test.blend));
        std::shared_ptr<Media::VertexList> list;
        if (test.textured) {
            auto quad = std::make_shared<Media::VertexListQuadPosUv>();
            quad->vertices = Media::VertexListQuadPosUvCommon::getQuad(2, 2)->vertices;
            for (Media::XYZ_UV& v : quad->vertices) {
                v.alpha = test.vertexAlpha;
            }
            list = quad;
        } else {
            list = colouredQuad(straight, 0);
        }
        service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, image->getTexture());
        service().context->setShaderResource(Gpu::ShaderStage::Pixel, 1, frameCopy->getTexture());
        service().setRenderTarget(frame->createRenderTargetView());
        list->setShader();
        list->draw();
        unbindTargets();

        const Pixel c = test.textured ? texel : premultiplied(straight, 1);
        // Textured draws multiply the constant alpha by the vertex alpha; {0.5, 0.5} gives 0.25.
        // Coloured draws use the constant alpha alone.
        const float opacity = test.textured ? test.alpha * test.vertexAlpha : test.alpha;
        Pixel output{};
        if (test.blend == 0) {
            // Coloured case at alpha 0.5: c = (0.5, 0.25, 0.125, 0.5) scales to (0.25, 0.125,
            // 0.0625, 0.25). Over the frame the red channel becomes 0.25 + 0.2 * 0.75 = 0.4.
            output = scale(c, opacity);
        } else {
            // The same formulas as the flat blend-mode shader, which its own table checks.
            const float ca = c[3];
            for (size_t k = 0; k < 3; ++k) {
                const float d = frameColour[k];
                const float s = c[k];
                switch (test.blend) {
                // Textured multiply at 0.8: red is 0.2 * 0.4 = 0.08, scaled to 0.064. Over the
                // frame it becomes 0.064 + 0.2 * (1 - 0.4) = 0.184.
                case 3:
                    output[k] = d * s;
                    break;
                case 5:
                    // Textured case, ca = 0.5. Red has d = 0.2 < 0.5, giving 2 * 0.2 * 0.4 = 0.16.
                    // Blue has d = 0.6, giving 2 * (0.6 * 0.4 + 0.1) - 0.5 = 0.18.
                    output[k] = d < 0.5f ? 2 * d * s : 2 * (d * (ca - s) + s) - ca;
                    break;
                default:
                    // Reached only by blend 12 among these cases.
                    output[k] = std::fabs(d * ca - s);
                    break;
                }
            }
            // Alpha is the colour's own alpha; opacity is applied to all four channels together on
            // the next line.
            output[3] = ca;
            output = scale(output, opacity);
        }
        // All four pixels must match the one expected value.
        for (const Pixel& drawn : readHalfPixels(service(), frame->createShaderResourceView())) {
            expectPixel(drawn, over(output, frameColour), what);
        }
    }
}

// An image drawn smaller than its size averages its footprint: a 4 x 4 image on 2 x 2 pixels
// gives each pixel the mean of its 2 x 2 texels.
TEST_F(ObjectShaderTest, TexturedPassAveragesTheFootprint)
{
    std::vector<Pixel> texels;
    for (int i = 0; i < 16; ++i) {
        // Texel i sits at row i / 4 and column i % 4, with a red ramp, green falling and blue
        // fixed.
        const float v = float(i) / 16;
        texels.push_back({v, 1 - v, 0.5f, 1});
    }
    auto image = makeHalfBuffer(4, 4, texels);
    auto frame = makeFrame(2, 2, {0, 0, 0, 0});
    resources().shaders.setObjectConstants(objectConstants(screen(2, 2, 0), 1, 0));
    auto quad = Media::VertexListQuadPosUvCommon::getQuad(2, 2);
    service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, image->getTexture());
    service().setRenderTarget(frame->createRenderTargetView());
    quad->setShader();
    quad->draw();
    unbindTargets();
    const std::vector<Pixel> drawn = readHalfPixels(service(), frame->createShaderResourceView());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            Pixel mean{};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    // Row y * 2 + j and column x * 2 + i, with a row stride of 4. Pixel (1, 0)
                    // averages texels 2, 3, 6 and 7, so its red is (2 + 3 + 6 + 7) / 64 = 0.28125.
                    const Pixel& t = texels[size_t((y * 2 + j) * 4 + x * 2 + i)];
                    for (size_t k = 0; k < 4; ++k) {
                        mean[k] += t[k] / 4;
                    }
                }
            }
            expectPixel(drawn[size_t(y * 2 + x)], mean, "pixel " + std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// Depth passes: sequences of coloured full-frame draws at given depths, checked against the depth
// and translucency rules, then the resolve.
TEST_F(ObjectShaderTest, DepthPassesFollowTheDepthAndLayerRules)
{
    // glass and smoke have alpha below 1 and go to the translucent layer; red and green are
    // opaque.
    const Pixel background = {0, 0, 0.25f, 1};
    const Pixel red = {1, 0, 0, 1};
    const Pixel green = {0, 1, 0, 1};
    const Pixel glass = {0, 0, 1, 0.5f};
    const Pixel smoke = {1, 1, 1, 0.25f};
    struct Draw {
        Pixel colour;
        float z;
    };
    struct Case {
        const char* name;
        std::vector<Draw> draws;
        Pixel frame;
        float depth;
        float layerDepth;
        Pixel layer;
    };
    const Pixel none = {0, 0, 0, 0};
    const Pixel glassOnly = premultiplied(glass, 1);
    // Fields: draws, then expected frame, depth, layer depth and layer colour. A larger z counts
    // as nearer: green at 0.6 replaces red at 0.5. Where nothing opaque was drawn, depth reads
    // back 0 and the frame keeps its background.
    const Case cases[] = {
        {"opaque on empty", {{red, 0.5f}}, red, 0.5f, 0.5f, none},
        {"behind is dropped", {{red, 0.5f}, {green, 0.25f}}, red, 0.5f, 0.5f, none},
        // f = 0.5 at equal depth: half strength, no buffer written.
        {"coplanar cross-fades", {{red, 0.5f}, {green, 0.5f}}, over(scale(green, 0.5f), red), 0.5f, 0.5f, none},
        {"in front replaces", {{red, 0.5f}, {green, 0.6f}}, green, 0.6f, 0.6f, none},
        {"translucent goes to the layer", {{glass, 0.5f}}, background, 0, 0.5f, glassOnly},
        {"translucent behind the layer",
         {{glass, 0.5f}, {smoke, 0.4f}},
         background,
         0,
         0.5f,
         over(glassOnly, premultiplied(smoke, 1))},
        {"translucent in front of the layer",
         {{glass, 0.4f}, {smoke, 0.5f}},
         background,
         0,
         0.5f,
         over(premultiplied(smoke, 1), glassOnly)},
        {"opaque in front clears the layer", {{glass, 0.4f}, {red, 0.5f}}, red, 0.5f, 0.5f, none},
        {"opaque behind keeps the layer", {{glass, 0.6f}, {red, 0.5f}}, red, 0.5f, 0.6f, glassOnly},
    };
    for (const Case& test : cases) {
        // A new 1 x 1 frame for each case, so its depth and layer buffers start cleared.
        auto frame = makeFrame(1, 1, background);
        // With identity, each quad's z is its clip depth.
        resources().shaders.setObjectConstants(objectConstants(identity, 1, 0));
        for (const Draw& draw : test.draws) {
            // Targets are bound again before each draw and unbound after it, with only the depth
            // and layer views.
            bindDepthTargets(*frame, false);
            auto quad = colouredQuad(draw.colour, draw.z);
            quad->setShaderDepth();
            quad->draw();
            unbindTargets();
        }
        expectPixel(pixelAt(frame->createShaderResourceView()), test.frame, std::string(test.name) + ": frame");
        EXPECT_NEAR(depthAt(frame->getDepthBuffer()), test.depth, 1e-5f) << test.name;
        EXPECT_NEAR(depthAt(frame->getTransparentDepthBuffer()), test.layerDepth, 1e-5f) << test.name;
        expectPixel(pixelAt(*frame->getTransparentBuffer().getTexture()), test.layer,
                    std::string(test.name) + ": layer");

        // The resolve puts the layer over the frame only where it lies in front.
        bindDepthTargets(*frame, false);
        service().drawQuad(*resources().shaders.object(List::TransparencyResolve).get(),
                           resources().rasterizerStates.get(0), resources().blendStates.get(0), nullptr);
        unbindTargets();
        // "opaque behind keeps the layer": 0.6 > 0.5, so premultiplied glass (0, 0, 0.5, 0.5) over
        // red gives (0.5, 0, 0.5, 1). A lone translucent draw has depth 0, so its layer always
        // resolves over the background.
        const Pixel resolved = test.layerDepth > test.depth ? over(test.layer, test.frame) : test.frame;
        expectPixel(pixelAt(frame->createShaderResourceView()), resolved, std::string(test.name) + ": resolved");
    }
}

// Normal passes write the world normal (negated on back faces) with the gloss for opaque
// fragments, and clear the layer's normal when an opaque fragment clears the layer.
TEST_F(ObjectShaderTest, NormalPassesWriteNormalsAndGloss)
{
    struct Case {
        bool front;
        bool textured;
    };
    // Front and back faces, each for the coloured and the textured normal pass.
    for (const Case test : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        const std::string what =
            std::string(test.front ? "front" : "back") + (test.textured ? " textured" : " coloured");
        auto frame = makeFrame(1, 1, {0, 0, 0, 0});
        // The world turns by 90 degrees about z: normalWorld holds its inverse.
        Resource::ObjectConstants constants = objectConstants(identity, 1, 0);
        // The upper 2 x 2 of normalWorld becomes rows (0, -1) and (1, 0). The rest stays as
        // identity from objectConstants.
        constants.normalWorld[0][0] = 0;
        constants.normalWorld[0][1] = -1;
        constants.normalWorld[1][0] = 1;
        constants.normalWorld[1][1] = 0;
        // Expected back in the alpha of the normal buffer.
        constants.shine = 0.7f;
        resources().shaders.setObjectConstants(constants);
        // The textured pass samples white, so both variants expect a white frame like the coloured
        // vertices (1, 1, 1, 1).
        auto white = makeHalfBuffer(1, 1, {{1, 1, 1, 1}});
        service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, white->getTexture());
        // Binds all five views, so the normal and layer-normal buffers are written.
        bindDepthTargets(*frame, true);
        std::shared_ptr<Media::VertexList> list;
        if (test.textured) {
            auto quad = std::make_shared<Media::VertexListQuadPosUvNorm>();
            for (int i = 0; i < 4; ++i) {
                // Reversed order turns the quad into a back face.
                const auto& corner = frontCorners[test.front ? i : 3 - i];
                // The normal (2, 0, 0) is not unit length. The expected (0, ±1, 0) requires the
                // pass to normalise it.
                quad->vertices.push_back({corner[0], corner[1], 0.5f, 2, 0, 0, 0.5f, 0.5f, 1, 0});
            }
            list = quad;
        } else {
            auto quad = std::make_shared<Media::VertexListQuadPosColorNorm>();
            for (int i = 0; i < 4; ++i) {
                const auto& corner = frontCorners[test.front ? i : 3 - i];
                quad->vertices.push_back({corner[0], corner[1], 0.5f, 2, 0, 0, 1, 1, 1, 1});
            }
            list = quad;
        }
        list->setShaderNormal();
        list->drawWithNormal();
        unbindTargets();
        // (1, 0, 0) x transpose(inverse world) = (0, 1, 0), the x axis turned by the world.
        const float sign = test.front ? 1.0f : -1.0f;
        expectPixel(pixelAt(*frame->getNormalBuffer().getTexture()), {0, sign, 0, 0.7f}, what + ": normal");
        // Alpha -1 is the value the light test treats as no surface: its third pixel keeps the
        // frame colour.
        expectPixel(pixelAt(*frame->getNormalTransparentBuffer().getTexture()), {0, 0, 0, -1}, what + ": layer normal");
        expectPixel(pixelAt(frame->createShaderResourceView()), {1, 1, 1, 1}, what + ": frame");
    }
}

// Shadow passes keep the nearest depth and its square; parts below half opacity cast none.
TEST_F(ObjectShaderTest, ShadowPassesKeepTheNearestDepth)
{
    struct Draw {
        float z;
        float alpha;
    };
    struct Case {
        bool textured;
        std::vector<Draw> draws;
        float depth;
    };
    // Fields: textured, draws as (z, alpha), expected value. The map starts at 1. A draw at alpha
    // 0.4 leaves it at 1, and of 0.3 and 0.5 the smaller depth is kept in either order.
    const Case cases[] = {
        {false, {{0.3f, 1}}, 0.3f},
        {false, {{0.3f, 0.4f}}, 1},
        {false, {{0.3f, 1}, {0.5f, 1}}, 0.3f},
        {false, {{0.5f, 1}, {0.3f, 1}}, 0.3f},
        {true, {{0.3f, 1}}, 0.3f},
        {true, {{0.3f, 0.4f}}, 1},
        {true, {{0.5f, 1}, {0.25f, 0.6f}}, 0.25f},
    };
    auto white = makeHalfBuffer(1, 1, {{1, 1, 1, 1}});
    for (const Case& test : cases) {
        auto map = Media::ResourceBuffer::create(2, 2, 16); // R32G32_FLOAT
        const float cleared[4] = {1, 1, 1, 1};
        // Cleared to 1 in both channels, so texels that no draw reaches read back depth 1 and
        // square 1.
        service().context->clearUnorderedAccessViewFloat(map->createUnorderedAccessView(), cleared);
        for (const Draw& draw : test.draws) {
            resources().shaders.setObjectConstants(objectConstants(identity, draw.alpha, 0));
            Resource::LightViewConstants light{};
            for (size_t r = 0; r < 4; ++r) {
                light.lightProjection[r][r] = 1;
            }
            // Zeroing [2][2] drops the vertex's own z, so every fragment gets depth draw.z.
            light.lightProjection[2][2] = 0;
            light.lightProjection[2][3] = draw.z; // transpose of a translation to depth z
            resources().shaders.setLightViewConstants(light);
            Gpu::Texture* view = &map->createUnorderedAccessView();
            // The map is the only target: no render target, one unordered-access view.
            service().context->setRenderTargetAndUnorderedAccessViews(nullptr, 0, 1, &view);
            service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, white->getTexture());
            std::shared_ptr<Media::VertexList> list;
            if (test.textured) {
                auto quad = std::make_shared<Media::VertexListQuadPosUv>();
                quad->vertices = {
                    {-1, -1, 0, 0, 0, 1, 0}, {1, -1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
                list = quad;
            } else {
                // Opaque white; the alpha under test comes from the object constants.
                list = colouredQuad({1, 1, 1, 1}, 0);
            }
            list->setShaderShadow();
            list->draw();
            unbindTargets();
        }
        // Two floats per texel: the depth, then its square. Depth 0.3 expects 0.3 and 0.09.
        const std::vector<float> values = readFloatValues(service(), *map->getTexture(), 2);
        for (size_t i = 0; i < values.size(); i += 2) {
            EXPECT_NEAR(values[i], test.depth, 1e-5f) << (test.textured ? "textured " : "coloured ") << i;
            EXPECT_NEAR(values[i + 1], test.depth * test.depth, 1e-5f)
                << (test.textured ? "textured " : "coloured ") << i;
        }
    }
}

// The light pass over four pixels: surfaces of several glosses, one without a surface, under an
// ambient record (skipped by the shader), a plain directional light and a shadow-casting one whose
// map holds depth 0.3 (a pixel at depth 0.2 is lit, one at 0.5 mostly shadowed) or was never
// written (all 1: every pixel in front of it is lit).
TEST_F(ObjectShaderTest, LightPassFollowsTheShadingFormula)
{
    struct Surface {
        Pixel normal;
        float depth;
    };
    // rgb is the normal and alpha the gloss. Alpha -1 marks a pixel without a surface, which must
    // keep the frame colour.
    const Surface surfaces[] = {
        {{0, 0, 1, 0.5f}, 0.5f},
        {{0.6f, 0, 0.8f, 0.9f}, 0.2f},
        {{0, 0, 0, -1}, 0.5f},
        {{0, 0.6f, 0.8f, 0}, 0.2f},
    };
    std::vector<Pixel> normals;
    std::vector<float> depths;
    for (const Surface& surface : surfaces) {
        normals.push_back(surface.normal);
        depths.push_back(surface.depth);
    }
    auto normalBuffer = makeHalfBuffer(4, 1, normals);
    // Format code 41, per its comment; the 4 x 1 depths are uploaded on the next line.
    auto depthBuffer = Media::ResourceBuffer::create(4, 1, 41); // R32_FLOAT
    service().context->updateTexture(depthBuffer->createShaderResourceView(), depths.data(), 0);
    auto shadowMap = Media::ResourceBuffer::create(8, 8, 16); // R32G32_FLOAT

    Resource::LightConstants constants{};
    // Source 0 is the ambient record that the heading says the shader skips. The expected sum uses
    // constants.ambient instead, so its large colour (5, 5, 5) would show up if it were applied.
    constants.lightNum = 3;
    const float ambient[3] = {0.2f, 0.25f, 0.3f};
    std::copy(std::begin(ambient), std::end(ambient), constants.ambient);
    constants.source[0] = {0, {0, 0, 1}, {5, 5, 5}, 0.5f, {0, 0}, {0, 0}};
    constants.source[1] = {1, {0, 0, 1}, {0.5f, 0.4f, 0.3f}, 0, {0, 0}, {0, 0}};
    constants.source[2] = {2, {0.6f, 0, 0.8f}, {0.3f, 0.3f, 0.3f}, 0, {100, 100}, {0, 0}};
    // Light 2 looks at the map's centre with t = the pixel's depth: q = (0, 0, D, 1).
    constants.projection[2][2][2] = 1;
    constants.projection[2][3][3] = 1;
    std::unique_ptr<Gpu::Buffer> buffer;
    Media::ConstantBufferCommon::create(buffer, &constants, sizeof(constants));

    // Already unit length: 0.28² + 0.96² = 1.
    const Vec ray = {0, 0.28, 0.96};
    struct StripVertex {
        float position[3];
        float ray[3];
        float uv[2];
        float opacity;
        float spare;
    };
    // The stride of 40 passed to create below must match this layout.
    static_assert(sizeof(StripVertex) == 40);
    // Strip order is top left, top right, bottom left, bottom right, covering the target with two
    // triangles. Every vertex has the same ray, so each pixel gets the same view vector.
    const StripVertex strip[4] = {
        {{-1, 1, 0}, {0, 0.28f, 0.96f}, {0, 0}, 1, 0},
        {{1, 1, 0}, {0, 0.28f, 0.96f}, {0, 0}, 1, 0},
        {{-1, -1, 0}, {0, 0.28f, 0.96f}, {0, 0}, 1, 0},
        {{1, -1, 0}, {0, 0.28f, 0.96f}, {0, 0}, 1, 0},
    };
    Media::VertexBufferCommon vertices;
    vertices.create(strip, 4, 40, Gpu::Topology::TriangleStrip);

    const Pixel frameColour = {0.5f, 0.5f, 0.5f, 0.75f};
    const Vec v = normalized(ray);
    for (const float mapDepth : {0.3f, 1.0f}) {
        // The first two moments of a surface at mapDepth, cleared over the whole map.
        const float moments[4] = {mapDepth, mapDepth * mapDepth, 0, 0};
        service().context->clearUnorderedAccessViewFloat(shadowMap->createUnorderedAccessView(), moments);
        auto frame = makeFrame(4, 1, frameColour);
        Gpu::Context& context = *service().context;
        context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, buffer.get());
        context.setShaderResource(Gpu::ShaderStage::Pixel, 0, normalBuffer->getTexture());
        context.setShaderResource(Gpu::ShaderStage::Pixel, 1, depthBuffer->getTexture());
        context.setShaderResource(Gpu::ShaderStage::Pixel, 4, shadowMap->getTexture());
        service().bindSampler0(resources().samplerStates.get(7));
        service().bindBlendState(resources().blendStates.get(11), nullptr);
        resources().shaders.objectVertex(List::LightVertex).bind();
        service().bindPixelShader(resources().shaders.object(List::LightPass).get());
        service().setRenderTarget(frame->createRenderTargetView());
        vertices.draw(service());
        unbindTargets();
        // TearDown does not clear constant buffers, so this slot is cleared here.
        context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);

        const std::vector<Pixel> drawn = readHalfPixels(service(), frame->createShaderResourceView());
        for (size_t i = 0; i < std::size(surfaces); ++i) {
            const Surface& surface = surfaces[i];
            Pixel expected = frameColour;
            if (surface.normal[3] >= 0) {
                const Vec n = normalized({surface.normal[0], surface.normal[1], surface.normal[2]});
                const double gloss = surface.normal[3];
                const double plain = lightTerm(n, gloss, v, {0, 0, 1});
                const double t = surface.depth;
                const double m1 = mapDepth;
                // The map holds the exact square, so the variance is always the floor 0.0001. At t
                // = 0.5 and m1 = 0.3 the shadow term is 0.0001 / (0.0001 + 0.04) ≈ 0.0025, while t
                // = 0.2 < 0.3 gives 1.
                const double variance = saturate(m1 * m1 - m1 * m1 + 0.0001);
                const double shadow = t < m1 ? 1 : variance / (variance + (t - m1) * (t - m1));
                const double shadowed = lightTerm(n, gloss, v, {0.6, 0, 0.8}) * shadow;
                const double colours[2][3] = {{0.5, 0.4, 0.3}, {0.3, 0.3, 0.3}};
                for (size_t k = 0; k < 3; ++k) {
                    const double light = ambient[k] + plain * colours[0][k] + shadowed * colours[1][k];
                    // Only rgb is lit; the frame's alpha of 0.75 stays as it was.
                    expected[k] = float(frameColour[k] * light);
                }
            }
            expectPixel(drawn[i], expected, "map depth " + std::to_string(mapDepth) + " pixel " + std::to_string(i));
        }
    }
}

} // namespace

namespace {

// Pixels of a w x h target to clip space (y down), the image scaled by s and turned by degrees.
Media::Matrix4 turnedOnScreen(float s, float degrees, float w, float h)
{
    // Degrees to radians.
    const float turn = degrees * 3.14159265f / 180;
    const float c = std::cos(turn) * s;
    const float n = std::sin(turn) * s;
    // The rows are a scaled rotation with y flipped by -2 / h, plus a clip-space offset of (0.5,
    // 0.25) that moves the image off centre.
    return {{{c * 2 / w, -n * 2 / h, 0, 0}, {-n * 2 / w, -c * 2 / h, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.25f, 0, 1}}};
}

} // namespace

// The plain pass specialised to the box of samples a draw's transform gives, and to the normal
// blend mode, draws what the general pass draws, at scales and turns that take one sample, 2 x 2
// to 4 x 4 boxes and the general rule, in the normal mode and others.
TEST_F(ObjectShaderTest, SpecialisedBoxesDrawAsTheGeneralPass)
{
    constexpr uint32_t imageWidth = 64;
    constexpr uint32_t imageHeight = 48;
    constexpr uint32_t targetWidth = 96;
    constexpr uint32_t targetHeight = 72;
    std::vector<Pixel> texels;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < imageWidth * imageHeight; ++i) {
        Pixel texel{};
        for (float& channel : texel) {
            // A fixed seed and multiplier give the same pseudo-random image on every run. The top
            // 24 bits of the seed, divided by 2^24, give each channel a value in [0, 1).
            seed = seed * 1664525u + 1013904223u;
            channel = float(seed >> 8) / float(1 << 24);
        }
        // Stored premultiplied, like the other test images.
        texels.push_back({texel[0] * texel[3], texel[1] * texel[3], texel[2] * texel[3], texel[3]});
    }
    auto image = makeHalfBuffer(imageWidth, imageHeight, texels);
    // Fields: scale, turn in degrees, blend mode, and the pixel stage texturedPlain is expected to
    // choose. The cases go from one sample through 2 x 2 to 4 x 4 boxes and the general pass, and
    // blend 0 picks the Over variants.
    const struct {
        float scale;
        float degrees;
        int blend;
        List::Object pixelStage;
    } cases[] = {
        {1, 0, 0, List::TexturedSingleOver},   {1.5f, 10, 0, List::TexturedSingleOver},
        {1, 0, 5, List::TexturedSingle},       {1, 30, 0, List::TexturedBox2Over},
        {1, 163, 3, List::TexturedBox2},       {0.5f, 0, 0, List::TexturedBox2Over},
        {0.25f, 0, 0, List::TexturedBox3Over}, {0.25f, 0, 1, List::TexturedBox3},
        {0.25f, 20, 12, List::TexturedBox4},   {0.2f, 20, 0, List::TexturedBox4Over},
        {0.1f, 45, 0, List::TexturedOver},     {1 / 3.0f, 0, 0, List::TexturedOver},
        {0.1f, 45, 8, List::TexturedObject},
    };
    const Pixel frameColour = {0.1f, 0.3f, 0.5f, 1};
    for (const auto& row : cases) {
        const std::string what = "scale " + std::to_string(row.scale) + " turn " + std::to_string(row.degrees) +
                                 " blend " + std::to_string(row.blend);
        const Media::Matrix4 matrix = turnedOnScreen(row.scale, row.degrees, targetWidth, targetHeight);
        resources().shaders.setObjectConstants(objectConstants(matrix, 0.8f, row.blend));
        auto quad = Media::VertexListQuadPosUvCommon::getQuad(imageWidth, imageHeight);
        const Media::DrawExtent extent{imageWidth, imageHeight, targetWidth, targetHeight};
        // The stage is chosen from the sample box that uniformSampleBox derives for this matrix
        // and extent, together with the blend mode.
        EXPECT_EQ(List::texturedPlain(Media::uniformSampleBox(quad->stream(false), matrix, extent), row.blend),
                  row.pixelStage)
            << what;
        // Index 0 holds the general pass and index 1 the specialised pass.
        std::vector<Pixel> drawn[2];
        for (int specialised = 0; specialised < 2; ++specialised) {
            // A fresh frame and copy for each pass, so both passes start from the same pixels.
            auto frame = makeFrame(targetWidth, targetHeight, frameColour);
            auto frameCopy = frame->createResourceBuffer(true);
            service().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, image->getTexture());
            service().context->setShaderResource(Gpu::ShaderStage::Pixel, 1, frameCopy->getTexture());
            service().setRenderTarget(frame->createRenderTargetView());
            if (specialised == 1) {
                quad->setShaderFor(extent);
            } else {
                quad->setShader();
            }
            quad->draw();
            unbindTargets();
            drawn[specialised] = readHalfPixels(service(), frame->createShaderResourceView());
        }
        int differing = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) {
            for (size_t k = 0; k < 4; ++k) {
                // The tolerance comes from the general pass's value. Every differing channel is
                // reported, not just the first.
                if (std::fabs(drawn[1][i][k] - drawn[0][i][k]) > halfTolerance(drawn[0][i][k])) {
                    ADD_FAILURE() << what << " pixel " << i << " channel " << k << ": " << drawn[1][i][k] << " for "
                                  << drawn[0][i][k];
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << what;
    }
}
