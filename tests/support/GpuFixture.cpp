/*
 * Defines the fixture's shared device and quad, reads textures back to the CPU through a staging
 * copy, and draws a full-target quad. readFloats decodes the bytes that readBytes returns.
 * drawQuad sets all the pipeline state it needs on the shared immediate context and unbinds the
 * target when it is done.
 */
#include "support/GpuFixture.h"

std::unique_ptr<Gpu::Device> GpuTest::sharedDevice;
std::unique_ptr<Gpu::QuadGeometry> GpuTest::sharedQuad;

// Copies the texture into a staging texture of the same size and format and maps that copy. The
// result keeps each row's padding (rowPitch × height bytes), so rows are rowPitch bytes apart, not
// width × pixel size.
std::vector<uint8_t> GpuTest::readBytes(const Gpu::Texture& texture)
{
    Gpu::StagingTexture staging(device(), texture.width(), texture.height(), texture.format());
    context().copyResource(staging, texture);
    const Gpu::MappedTexture mapped = context().map(staging);
    return std::vector<uint8_t>(mapped.data, mapped.data + size_t(mapped.rowPitch) * texture.height());
}

std::vector<float> GpuTest::readFloats(const Gpu::Texture& texture)
{
    const std::vector<uint8_t> bytes = readBytes(texture);
    std::vector<float> values;
    switch (texture.format()) {
    case Gpu::Format::R16G16B16A16_FLOAT:
        // Half textures give one float per 2 bytes; the `i + 1 < size` test drops a trailing odd
        // byte.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            uint16_t half;
            std::memcpy(&half, &bytes[i], 2);
            values.push_back(halfToFloat(half));
        }
        break;
    default:
        // Any other format is taken as raw 32-bit floats; size / 4 drops any leftover bytes.
        values.resize(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        break;
    }
    return values;
}

void GpuTest::drawQuad(const Gpu::PixelShader& shader, Gpu::Texture& target, const Gpu::BlendState* blend,
                       const float* blendFactor)
{
    Gpu::Context& c = context();
    const bool texcoord = shader.quadKind() == Gpu::QuadKind::PositionTexcoord;
    c.setRenderTarget(&target);
    c.setBlendState(blend, blendFactor);
    // Static, so the rasterizer state is created once and reused by every draw; with culling off,
    // the strip's triangles are drawn whatever their winding.
    static const Gpu::RasterizerState noCull(Gpu::RasterizerDesc{Gpu::FillMode::Solid, Gpu::CullMode::None});
    c.setRasterizerState(&noCull);
    c.setVertexShader(texcoord ? &quad().texcoordShader() : &quad().positionShader());
    c.setPixelShader(&shader);
    c.setPrimitiveTopology(Gpu::Topology::TriangleStrip);
    c.setVertexBuffer(texcoord ? &quad().texcoordQuad() : &quad().positionQuad(),
                      texcoord ? Gpu::QuadGeometry::texcoordStride : Gpu::QuadGeometry::positionStride, 0);
    c.draw(Gpu::QuadGeometry::vertexCount, 0);
    // Unbinds the target so the texture is not left bound as an output when a test then copies or
    // samples it.
    c.setRenderTarget(nullptr);
}
