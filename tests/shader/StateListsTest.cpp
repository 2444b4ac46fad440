/*
 * Checks the shader state lists on the GPU. Each blend state is drawn over a known destination and
 * compared with its formula. Sampler states are sampled at chosen coordinates on a two-texel
 * texture, and rasterizer states draw one front-facing and one back-facing triangle. A further
 * test checks that a list makes an entry only on the first get of its index and hands back the
 * same object on later gets. Each draw goes to a new render target, so no earlier result carries
 * into the next check.
 */
#include "support/GpuFixture.h"

#include "shader/StateLists.h"

#include <array>
#include <cmath>
#include <functional>

namespace {

using Rgba = std::array<float, 4>;

// Every target is both drawn into and read back, so it needs both bind flags.
constexpr uint32_t renderable = Gpu::BindShaderResource | Gpu::BindRenderTarget;

// Source colour, second output, destination and blend factor every state is checked with.
constexpr Rgba S = {0.3f, 0.5f, 0.7f, 0.6f};
// Only its alpha enters the expected values: the dual-source entries weight the source and
// destination with it.
constexpr Rgba S1 = {0.1f, 0.2f, 0.3f, 0.25f};
constexpr Rgba D = {0.2f, 0.4f, 0.9f, 0.5f};
// Passed to drawQuad as the blend factor. Its channels differ, so the factor formulas (entries 14,
// 20 and 21) give a different weight on each channel.
constexpr Rgba F = {0.25f, 0.5f, 0.75f, 0.4f};

// Builds a colour by calling f for channel 0, 1, 2 and 3 in that order.
Rgba each(const std::function<float(int)>& f)
{
    return {f(0), f(1), f(2), f(3)};
}

// The formulas of the shared blend states, channel by channel (i = 3 is alpha).
const std::function<Rgba()> expected[22] = {
    [] { return each([](int i) { return S[i] + D[i] * (1 - S[3]); }); },
    [] { return each([](int i) { return S[i] * (1 - D[3]) + D[i]; }); },
    [] { return each([](int i) { return i < 3 ? S[i] * S[3] + D[i] * (1 - S[3]) : S[3] + D[3] * (1 - S[3]); }); },
    [] { return each([](int i) { return i < 3 ? S[i] * D[3] + D[i] * (1 - S[3]) : D[3]; }); },
    [] { return S; },
    [] { return each([](int i) { return S[i] * (1 - S1[3]) + D[i] * S1[3]; }); },
    [] { return each([](int i) { return S[i] * S1[3] + D[i] * (1 - S1[3]); }); },
    [] { return each([](int i) { return S[i] * (1 - S1[3]); }); },
    [] { return each([](int i) { return D[i] * S[3]; }); },
    [] { return each([](int i) { return D[i] * (1 - S[3]); }); },
    [] { return each([](int i) { return i < 3 ? D[i] * S[3] : S[3]; }); },
    [] { return each([](int i) { return i < 3 ? D[i] * S[i] : D[3]; }); },
    [] { return each([](int i) { return i < 3 ? S[i] + D[i] : S[3] + D[3] * (1 - S[3]); }); },
    [] { return each([](int i) { return i < 3 ? S[i] + D[i] : S[3] * (1 - D[3]) + D[3]; }); },
    [] { return each([](int i) { return i < 3 ? S[i] * F[i] + D[i] : S[3] * F[3] + D[3] * (1 - S[3]); }); },
    [] { return each([](int i) { return S[i] * D[3]; }); },
    [] { return each([](int i) { return std::max(S[i], D[i]); }); },
    [] { return each([](int i) { return i < 3 ? D[i] * S[3] : D[3]; }); },
    [] { return each([](int i) { return S[i] + D[i]; }); },
    [] { return each([](int i) { return i < 3 ? S[i] * D[3] + D[i] : D[3]; }); },
    [] { return each([](int i) { return S[i] * F[i] + D[i] * (1 - F[i]); }); },
    [] { return each([](int i) { return S[i] * (1 - F[i]) + D[i] * F[i]; }); },
};

} // namespace

// The list's entries are checked in index order against expected, so both must keep the same
// order, and the list may hold no more than the 22 formulas.
TEST_F(GpuTest, EveryBlendStateFollowsItsFormula)
{
    // Two outputs: the second feeds the dual-source states.
    auto shader = compilePixel(R"(
        cbuffer Constant : register(b0) { float4 colour; float4 second; };
        struct Output { float4 colour : SV_Target0; float4 second : SV_Target1; };
        Output main(float4 pos : SV_Position) {
            Output o;
            o.colour = colour;
            o.second = second;
            return o;
        })");
    // Laid out as the cbuffer: colour in floats 0 to 3 and second in floats 4 to 7. It is bound
    // once and serves every state.
    float constants[8];
    std::copy(S.begin(), S.end(), constants);
    std::copy(S1.begin(), S1.end(), constants + 4);
    Gpu::Buffer buffer(Gpu::BufferKind::Constant, sizeof(constants), constants);
    context().setConstantBuffer(Gpu::ShaderStage::Pixel, 0, &buffer);
    Shader::BlendStateList list;
    for (size_t index = 0; index < list.size(); ++index) {
        // The float target keeps results above 1 unclamped. For example, entry 18 blue is 0.7 +
        // 0.9 = 1.6. Clearing to D gives each state the same destination.
        auto target = makeTexture(2, 2, Gpu::Format::R16G16B16A16_FLOAT, renderable);
        context().clearRenderTarget(*target, D.data());
        // This get is the first use of the index, so the list makes the state here.
        drawQuad(*shader, *target, list.get(index), F.data());
        const std::vector<float> pixels = readFloats(*target);
        const Rgba want = expected[index]();
        // The 2x2 target gives 16 floats, four per pixel, so i % 4 is the channel. Entry 0 red:
        // 0.3 + 0.2 * (1 - 0.6) = 0.38.
        for (size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_NEAR(pixels[i], want[i % 4], 2e-3) << "blend state " << index << " channel " << i % 4;
        }
    }
}

// Checks that building a list makes nothing and that a get makes only its own index's entry.
TEST_F(GpuTest, StateListsCreateEntriesOnFirstUseOnly)
{
    Shader::BlendStateList blends;
    Shader::SamplerStateList samplers(device());
    Shader::RasterizerStateList rasterizers;
    EXPECT_EQ(blends.createdCount() + samplers.createdCount() + rasterizers.createdCount(), 0u);
    const Gpu::BlendState* first = blends.get(3);
    EXPECT_EQ(blends.get(3), first);
    // One entry: the second get of index 3 reused the first.
    EXPECT_EQ(blends.createdCount(), 1u);
}

TEST_F(GpuTest, SamplersFollowTheirAddressModesAndBorders)
{
    // Texel 0 red, texel 1 blue; texel centres at u = 0.25 and 0.75.
    const float texels[8] = {1, 0, 0, 1, 0, 0, 1, 1};
    // Two texels, so u = 0.5 lies midway between their centres, and a linear filter gives the even
    // red-blue mix.
    auto texture = makeTexture(2, 1, Gpu::Format::R32G32B32A32_FLOAT, Gpu::BindShaderResource, texels);
    auto shader = compilePixel(R"(
        Texture2D<float4> texture0 : register(t0);
        SamplerState sampler0 : register(s0);
        cbuffer Constant : register(b0) { float2 uv; };
        float4 main(float4 pos : SV_Position) : SV_Target {
            return texture0.SampleLevel(sampler0, uv, 0);
        })");
    const Rgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1}, none = {0, 0, 0, 0}, white = {1, 1, 1, 1},
               mixed = {0.5f, 0, 0.5f, 1};
    struct Case {
        size_t sampler;
        float u, v;
        Rgba want;
    };
    // Each case is a sampler index, a coordinate and the colour that sampler must return. For
    // example, u = 1.25 must give red with sampler 2 (wrapping to 0.25) and blue with sampler 3
    // (mirroring to 0.75). Sampler 5 must give pure red at u = 0.4, which only point sampling
    // yields.
    const Case cases[] = {
        {0, 0.25f, 0.5f, red},  {0, -1.0f, 0.5f, none},   {0, 0.5f, 0.5f, mixed}, {1, -1.0f, 0.5f, red},
        {1, 2.0f, 0.5f, blue},  {2, 1.25f, 0.5f, red},    {2, 1.75f, 0.5f, blue}, {3, 1.25f, 0.5f, blue},
        {3, -0.25f, 0.5f, red}, {4, 1.25f, 0.5f, blue},   {4, 0.25f, 1.5f, none}, {5, 0.4f, 0.5f, red},
        {5, -0.1f, 0.5f, none}, {6, 0.6f, 0.5f, blue},    {6, 5.0f, 0.5f, blue},  {7, -1.0f, 0.5f, white},
        {7, 0.75f, 0.5f, blue}, {7, 0.25f, -2.0f, white},
    };
    Shader::SamplerStateList samplers(device());
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, texture.get());
    for (const Case& c : cases) {
        // Padded to 16 bytes, the granularity of a constant buffer; the shader reads only uv.
        const float constants[4] = {c.u, c.v, 0, 0};
        Gpu::Buffer buffer(Gpu::BufferKind::Constant, sizeof(constants), constants);
        context().setConstantBuffer(Gpu::ShaderStage::Pixel, 0, &buffer);
        context().setSampler(Gpu::ShaderStage::Pixel, 0, samplers.get(c.sampler));
        // The uv is constant, so the single pixel is the sample. The tolerance of 1e-2 allows for
        // filtering rounding.
        auto target = makeTexture(1, 1, Gpu::Format::R32G32B32A32_FLOAT, renderable);
        drawQuad(*shader, *target);
        const std::vector<float> pixel = readFloats(*target);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(pixel[i], c.want[i], 1e-2) << "sampler " << c.sampler << " at " << c.u << "," << c.v;
        }
    }
    // Unbinds the texture and sampler so that later draws do not inherit them.
    context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    context().setSampler(Gpu::ShaderStage::Pixel, 0, nullptr);
}

TEST_F(GpuTest, RasterizerStatesCullBackFacesAndDrawWireframes)
{
    auto shader = compilePixel("float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 1, 1, 1); }");
    // Upper-left triangle clockwise on screen (front), lower-right one counter-clockwise (back).
    const float vertices[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0};
    Gpu::Buffer buffer(Gpu::BufferKind::Vertex, sizeof(vertices), vertices);
    Shader::RasterizerStateList rasterizers;
    // Counts the pixels of the 8x8 target that hold exactly 1.0, out of 64.
    const auto litPixels = [&](size_t state) {
        auto target = makeTexture(8, 8, Gpu::Format::R32_FLOAT, renderable);
        Gpu::Context& ctx = context();
        ctx.setRenderTarget(target.get());
        ctx.setBlendState(nullptr, nullptr);
        ctx.setRasterizerState(rasterizers.get(state));
        ctx.setVertexShader(&quad().positionShader());
        ctx.setPixelShader(shader.get());
        ctx.setPrimitiveTopology(Gpu::Topology::TriangleList);
        ctx.setVertexBuffer(&buffer, Gpu::QuadGeometry::positionStride, 0);
        ctx.draw(6, 0);
        ctx.setRenderTarget(nullptr);
        int lit = 0;
        for (float value : readFloats(*target)) {
            lit += value == 1.0f ? 1 : 0;
        }
        return lit;
    };
    // State 0 draws both triangles and covers every pixel, so it culls neither face.
    EXPECT_EQ(litPixels(0), 64);
    // The shared diagonal belongs to the lower-right triangle (top-left rule).
    EXPECT_EQ(litPixels(1), 28);
    // A wireframe lights some pixels, but fewer than the filled front triangle and its edges
    // would.
    const int wire = litPixels(2);
    EXPECT_GT(wire, 0);
    EXPECT_LT(wire, 40);
}
