/*
 * Checks whole-texture writes that may go straight into a texture's memory. A write must not
 * change what earlier recorded or submitted copies and draws see. An idle texture counts as
 * written in place only where the device has host images. A rendered texture can be read through
 * its mapped rows once its work has completed. The fixture compiles one sampling shader for the
 * whole suite, and its write helper fills a texture with one repeated byte through updateTexture.
 */
#include "support/GpuFixture.h"

#include "gpu/Device.h"

#include <memory>
#include <vector>

namespace {

// Rows of 64 bytes: the software driver's linear rows need no padding.
constexpr uint32_t side = 16;
// The strip and the targets are drawn into or copied to, then read back.
constexpr uint32_t stripBind = Gpu::BindShaderResource | Gpu::BindRenderTarget;

// Whole-texture writes go straight into the texture's memory on a software GPU. Commands recorded
// or submitted before a write must still see what the texture held when they were recorded.
class TextureWriteInPlaceTest : public GpuTest {
protected:
    // The shader is compiled once on the shared device, after the base suite set-up has made that
    // device.
    static void SetUpTestSuite()
    {
        GpuTest::SetUpTestSuite();
        // Masking with 15 wraps the target position into the 16x16 source, so strip column 37
        // samples texel 5 of its row.
        sampling = Gpu::PixelShader::compile(*sharedDevice, "copy.hlsl", R"(
            Texture2D<float4> texture0 : register(t0);
            float4 main(float4 pos : SV_Position) : SV_Target {
                return texture0.Load(int3(int2(pos.xy) & 15, 0));
            })",
                                             "main");
    }
    // The shared shader is released when the suite ends, matching its creation in SetUpTestSuite.
    static void TearDownTestSuite() { sampling.reset(); }

    // 16 x 16 RGBA8 texels, 1024 bytes, all equal to value.
    static std::vector<uint8_t> filled(uint8_t value) { return std::vector<uint8_t>(size_t(side) * side * 4, value); }

    void write(Gpu::Texture& texture, uint8_t value)
    {
        const std::vector<uint8_t> bytes = filled(value);
        context().updateTexture(texture, bytes.data(), 0);
    }

    static inline std::unique_ptr<Gpu::PixelShader> sampling;
    // One rasterizer state without culling, shared by the suite's draws.
    static inline const Gpu::RasterizerState noCull{Gpu::RasterizerDesc{Gpu::FillMode::Solid, Gpu::CullMode::None}};
};

TEST_F(TextureWriteInPlaceTest, EarlierCommandsKeepWhatTheTextureHeld)
{
    // Each round writes the source and then reads it into its own column of a strip; the
    // rounds run without waiting, so a write meets reads recorded or still running (more rounds
    // than the texture has images to move to). The draws keep the source and the strip bound
    // throughout, as a frame's draws may.
    const struct {
        const char* name;
        bool submitEachRound;
        bool sampleThroughDraw;
    } cases[] = {
        {"copies recorded in one submission", false, false},
        {"draws recorded in one submission", false, true},
        {"copies submitted round by round", true, false},
        {"draws submitted round by round", true, true},
    };
    // Five columns of 16 texels each make the strip 80 wide.
    constexpr uint32_t rounds = 5;
    Gpu::Context& c = context();
    for (const auto& row : cases) {
        auto source = makeTexture(side, side, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource);
        auto strip = makeTexture(side * rounds, side, Gpu::Format::R8G8B8A8_UNORM, stripBind);
        // Draw state is set once for all rounds, so the source stays bound while it is rewritten.
        if (row.sampleThroughDraw) {
            c.setRenderTarget(strip.get());
            c.setBlendState(nullptr, nullptr);
            c.setRasterizerState(&noCull);
            c.setVertexShader(&quad().positionShader());
            c.setPixelShader(sampling.get());
            c.setPrimitiveTopology(Gpu::Topology::TriangleStrip);
            c.setVertexBuffer(&quad().positionQuad(), Gpu::QuadGeometry::positionStride, 0);
            c.setShaderResource(Gpu::ShaderStage::Pixel, 0, source.get());
        }
        for (uint32_t round = 0; round < rounds; ++round) {
            // Round r writes 10 + r, so each column has its own expected value.
            write(*source, uint8_t(10 + round));
            if (row.sampleThroughDraw) {
                // The viewport moves the quad to the column for this round, and the shader's wrap
                // brings its positions back to source texels.
                c.setViewport({float(side * round), 0, float(side), float(side)});
                c.draw(Gpu::QuadGeometry::vertexCount, 0);
            } else {
                c.copyRegion(*strip, side * round, 0, *source, {0, 0, side, side});
            }
            if (row.submitEachRound) {
                // Flushing submits each round's work, so later writes meet work already on the GPU
                // rather than work only recorded.
                c.flush();
            }
        }
        // The source and the strip are unbound before the strip is read back.
        c.setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
        c.setRenderTarget(nullptr);
        const std::vector<uint8_t> bytes = readBytes(*strip);
        for (uint32_t round = 0; round < rounds; ++round) {
            for (uint32_t y = 0; y < side; ++y) {
                // Row y begins at y * 80 texels and the column at 16 * round; round 2, row 1 is
                // texel 112, byte 448.
                const uint8_t* column = bytes.data() + (size_t(y) * side * rounds + side * round) * 4;
                EXPECT_EQ(std::vector<uint8_t>(column, column + side * 4), std::vector<uint8_t>(side * 4, 10 + round))
                    << row.name << ", round " << round << ", row " << y;
            }
        }
    }
}

TEST_F(TextureWriteInPlaceTest, AnIdleTextureIsWrittenInPlace)
{
    auto source = makeTexture(side, side, Gpu::Format::R8G8B8A8_UNORM, Gpu::BindShaderResource);
    auto target = makeTexture(side, side, Gpu::Format::R8G8B8A8_UNORM, stripBind);
    // The counter is taken first so that only this test's write is compared.
    const uint64_t before = context().statistics().texturesWrittenInPlace;
    write(*source, 7);
    context().copyResource(*target, *source);
    context().finish();
    // Only a device with host images writes in place; elsewhere the counter stays put, yet the
    // copy must still carry 7s.
    EXPECT_EQ(context().statistics().texturesWrittenInPlace - before, device().capabilities().hostImages ? 1u : 0u);
    EXPECT_EQ(readBytes(*target), filled(7));
}

TEST_F(TextureWriteInPlaceTest, ARenderedTextureIsReadInPlaceOnceItsWorkCompleted)
{
    auto target = makeTexture(side, side, Gpu::Format::B8G8R8A8_UNORM, stripBind);
    const float color[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    context().clearRenderTarget(*target, color);
    // Without host images there is no in-place read, and the test ends after checking that.
    if (!context().prepareReadInPlace(*target)) {
        EXPECT_FALSE(device().capabilities().hostImages);
        return;
    }
    // Waits for the clear to complete before the mapped memory is read.
    context().finish();
    const Gpu::Texture::MappedRows rows = target->mappedRows();
    ASSERT_NE(rows.data, nullptr);
    // Rows may be padded, so pixels are addressed by rowPitch rather than by 64 bytes.
    ASSERT_GE(rows.rowPitch, side * 4);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint8_t* pixel = rows.data + size_t(y) * rows.rowPitch + x * 4;
            // BGRA bytes of (0, 0.5, 1, 1).
            EXPECT_EQ(pixel[0], 255);
            // 0.5 of 255 is 127.5, which is expected to round to 128.
            EXPECT_EQ(pixel[1], 128);
            EXPECT_EQ(pixel[2], 0);
            EXPECT_EQ(pixel[3], 255);
        }
    }
}

} // namespace
