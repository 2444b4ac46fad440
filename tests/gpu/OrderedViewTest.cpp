#include "support/GpuFixture.h"

#include <cstdint>

namespace {

constexpr uint32_t size = 16;
constexpr uint32_t primitives = 48;

// Order-sensitive: any two primitives applied the other way round give another value.
uint32_t step(uint32_t value, uint32_t k)
{
    return (value * 5 + k) % 1021;
}

} // namespace

// Many overlapping primitives in one draw read-modify-write one unordered-access view, as the
// object passes do with their depth and transparency buffers; the result must match applying
// the primitives one after another.
TEST_F(GpuTest, ReadModifyWriteInOneDrawMatchesSerialOrder)
{
    auto vertexShader = Gpu::VertexShader::compile(device(), "test.hlsl", R"(
        struct Output { float4 position : SV_Position; float k : TEXCOORD; };
        Output main(float4 position : POSITION, float k : TEXCOORD) {
            Output o;
            o.position = position;
            o.k = k;
            return o;
        })",
                                                   "main");
    auto pixelShader = compilePixel(R"(
        [[spv::format_r32f]] RWTexture2D<float> accumulator : register(u1);
        float4 main(float4 pos : SV_Position, float k : TEXCOORD) : SV_Target {
            uint value = (uint)accumulator[int2(pos.xy)];
            accumulator[int2(pos.xy)] = (float)((value * 5 + (uint)k) % 1021);
            return float4(k, 0, 0, 1);
        })");
    ASSERT_TRUE(pixelShader->writesUnorderedAccess());

    // Triangle i covers the whole target, except every third one that covers its upper-left half.
    std::vector<float> vertices;
    for (uint32_t i = 0; i < primitives; ++i) {
        const float k = float(i + 1);
        if (i % 3 == 2) {
            vertices.insert(vertices.end(), {-1, 1, 0, k, 1, 1, 0, k, -1, -1, 0, k});
        } else {
            vertices.insert(vertices.end(), {-1, 3, 0, k, 3, -1, 0, k, -1, -1, 0, k});
        }
    }
    Gpu::Buffer buffer(Gpu::BufferKind::Vertex, uint32_t(vertices.size() * sizeof(float)), vertices.data());
    auto accumulator =
        makeTexture(size, size, Gpu::Format::R32_FLOAT, Gpu::BindShaderResource | Gpu::BindUnorderedAccess);
    auto colour =
        makeTexture(size, size, Gpu::Format::R16G16B16A16_FLOAT, Gpu::BindShaderResource | Gpu::BindRenderTarget);
    const float zero[4] = {};
    context().clearUnorderedAccessViewFloat(*accumulator, zero);

    Gpu::Context& c = context();
    Gpu::Texture* views[] = {accumulator.get()};
    c.setRenderTargetAndUnorderedAccessViews(colour.get(), 1, 1, views);
    c.setBlendState(nullptr, nullptr);
    const Gpu::RasterizerState noCull(Gpu::RasterizerDesc{Gpu::FillMode::Solid, Gpu::CullMode::None});
    c.setRasterizerState(&noCull);
    c.setVertexShader(vertexShader.get());
    c.setPixelShader(pixelShader.get());
    c.setPrimitiveTopology(Gpu::Topology::TriangleList);
    c.setVertexBuffer(&buffer, 16, 0);
    c.draw(primitives * 3, 0);
    c.setRenderTarget(nullptr);

    const std::vector<float> result = readFloats(*accumulator);
    const std::vector<float> colours = readFloats(*colour);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Upper-left half: pixel centres with x + y + 1 < size (the diagonal goes to the other side).
            const bool upperLeft = x + y + 1 < size;
            uint32_t expected = 0, last = 0;
            for (uint32_t i = 0; i < primitives; ++i) {
                if (i % 3 != 2 || upperLeft) {
                    expected = step(expected, i + 1);
                    last = i + 1;
                }
            }
            EXPECT_EQ(result[y * size + x], float(expected)) << x << "," << y;
            EXPECT_EQ(colours[(y * size + x) * 4], float(last)) << x << "," << y;
        }
    }
}
