/*
 * Builds three fixed lists of shared GPU states on LazyStateList. For each index, a table row
 * gives a descriptor through describe(). makeGenerators wraps describe in one generator per index,
 * so a state object is made only when get() first asks for that index. The row tables, the
 * LazyStateList counts and the makeGenerators counts must agree (22 blend, 8 sampler, 3
 * rasterizer), because describe reads its table after asserting only index < size().
 */
#include "shader/StateLists.h"

#include "gpu/Device.h"

#include <cassert>

namespace Shader {

namespace {

using Gpu::Blend;
using Gpu::BlendOp;

// One blend table row. It holds a single op, which describe uses for both colour and alpha.
struct BlendRow {
    bool enable;
    Blend srcColor, destColor, srcAlpha, destAlpha;
    BlendOp op;
};

// Row i is blend state i of the list, so reordering rows changes what every caller's index
// selects.
constexpr BlendRow blendRows[22] = {
    {true, Blend::One, Blend::InvSrcAlpha, Blend::One, Blend::InvSrcAlpha, BlendOp::Add},
    {true, Blend::InvDestAlpha, Blend::One, Blend::InvDestAlpha, Blend::One, BlendOp::Add},
    {true, Blend::SrcAlpha, Blend::InvSrcAlpha, Blend::One, Blend::InvSrcAlpha, BlendOp::Add},
    {true, Blend::DestAlpha, Blend::InvSrcAlpha, Blend::Zero, Blend::One, BlendOp::Add},
    {false, Blend::Zero, Blend::Zero, Blend::Zero, Blend::Zero, BlendOp::Add},
    {true, Blend::InvSrc1Alpha, Blend::Src1Alpha, Blend::InvSrc1Alpha, Blend::Src1Alpha, BlendOp::Add},
    {true, Blend::Src1Alpha, Blend::InvSrc1Alpha, Blend::Src1Alpha, Blend::InvSrc1Alpha, BlendOp::Add},
    {true, Blend::InvSrc1Alpha, Blend::Zero, Blend::InvSrc1Alpha, Blend::Zero, BlendOp::Add},
    {true, Blend::Zero, Blend::SrcAlpha, Blend::Zero, Blend::SrcAlpha, BlendOp::Add},
    {true, Blend::Zero, Blend::InvSrcAlpha, Blend::Zero, Blend::InvSrcAlpha, BlendOp::Add},
    {true, Blend::Zero, Blend::SrcAlpha, Blend::One, Blend::Zero, BlendOp::Add},
    {true, Blend::Zero, Blend::SrcColor, Blend::Zero, Blend::One, BlendOp::Add},
    {true, Blend::One, Blend::One, Blend::One, Blend::InvSrcAlpha, BlendOp::Add},
    {true, Blend::One, Blend::One, Blend::InvDestAlpha, Blend::One, BlendOp::Add},
    {true, Blend::BlendFactor, Blend::One, Blend::BlendFactor, Blend::InvSrcAlpha, BlendOp::Add},
    {true, Blend::DestAlpha, Blend::Zero, Blend::DestAlpha, Blend::Zero, BlendOp::Add},
    {true, Blend::One, Blend::One, Blend::One, Blend::One, BlendOp::Max},
    {true, Blend::Zero, Blend::SrcAlpha, Blend::Zero, Blend::One, BlendOp::Add},
    {true, Blend::One, Blend::One, Blend::One, Blend::One, BlendOp::Add},
    {true, Blend::DestAlpha, Blend::One, Blend::Zero, Blend::One, BlendOp::Add},
    {true, Blend::BlendFactor, Blend::InvBlendFactor, Blend::BlendFactor, Blend::InvBlendFactor, BlendOp::Add},
    {true, Blend::InvBlendFactor, Blend::BlendFactor, Blend::InvBlendFactor, Blend::BlendFactor, BlendOp::Add},
};

template <typename T, size_t N, typename Make>
std::array<std::function<std::unique_ptr<T>()>, N> makeGenerators(Make make)
{
    std::array<std::function<std::unique_ptr<T>()>, N> list;
    for (size_t i = 0; i < N; ++i) {
        // i is captured by value so each generator keeps its own index, and make is copied into
        // each of the N generators.
        list[i] = [make, i] { return make(i); };
    }
    return list;
}

} // namespace

Gpu::BlendDesc BlendStateList::describe(size_t index)
{
    assert(index < size());
    const BlendRow& row = blendRows[index];
    Gpu::BlendDesc desc;
    desc.enable = row.enable ? 1 : 0;
    desc.srcColor = row.srcColor;
    desc.destColor = row.destColor;
    // The row's one op goes to both colorOp and alphaOp, so no entry can blend colour and alpha
    // with different ops.
    desc.colorOp = row.op;
    desc.srcAlpha = row.srcAlpha;
    desc.destAlpha = row.destAlpha;
    desc.alphaOp = row.op;
    // 0xf sets all four channel bits, so every entry writes every channel.
    desc.writeMask = 0xf;
    return desc;
}

BlendStateList::BlendStateList()
    : LazyStateList(
          makeGenerators<Gpu::BlendState, 22>([](size_t i) { return std::make_unique<Gpu::BlendState>(describe(i)); }))
{
}

Gpu::SamplerDesc SamplerStateList::describe(size_t index)
{
    using Gpu::AddressMode;
    using Gpu::Filter;
    struct Row {
        Filter filter;
        AddressMode u, v, w;
        float border;
    };
    // Row 7 matches row 0 except for its border value.
    static constexpr Row rows[8] = {
        {Filter::Linear, AddressMode::Border, AddressMode::Border, AddressMode::Border, 0},
        {Filter::Linear, AddressMode::Clamp, AddressMode::Clamp, AddressMode::Clamp, 0},
        {Filter::Linear, AddressMode::Wrap, AddressMode::Wrap, AddressMode::Wrap, 0},
        {Filter::Linear, AddressMode::Mirror, AddressMode::Mirror, AddressMode::Mirror, 0},
        {Filter::Linear, AddressMode::Mirror, AddressMode::Border, AddressMode::Border, 0},
        {Filter::Point, AddressMode::Border, AddressMode::Border, AddressMode::Border, 0},
        {Filter::Point, AddressMode::Clamp, AddressMode::Clamp, AddressMode::Clamp, 0},
        {Filter::Linear, AddressMode::Border, AddressMode::Border, AddressMode::Border, 1},
    };
    assert(index < size());
    Gpu::SamplerDesc desc;
    desc.filter = rows[index].filter;
    desc.addressU = rows[index].u;
    desc.addressV = rows[index].v;
    desc.addressW = rows[index].w;
    // The single border value fills every channel of borderColor: 0 gives all-zero border texels,
    // and 1 (row 7) gives all-one texels.
    for (float& channel : desc.borderColor) {
        channel = rows[index].border;
    }
    return desc;
}

SamplerStateList::SamplerStateList(Gpu::Device& device)
    : LazyStateList(makeGenerators<Gpu::SamplerState, 8>(
          [&device](size_t i) { return std::make_unique<Gpu::SamplerState>(device, describe(i)); }))
{
}

Gpu::RasterizerDesc RasterizerStateList::describe(size_t index)
{
    // Rows are RasterizerDesc aggregates in field order. Only row 1 culls back faces, and only row
    // 2 draws wireframe.
    static constexpr Gpu::RasterizerDesc rows[3] = {
        {Gpu::FillMode::Solid, Gpu::CullMode::None, 0, 0},
        {Gpu::FillMode::Solid, Gpu::CullMode::Back, 0, 0},
        {Gpu::FillMode::Wireframe, Gpu::CullMode::None, 0, 0},
    };
    assert(index < size());
    return rows[index];
}

RasterizerStateList::RasterizerStateList()
    : LazyStateList(makeGenerators<Gpu::RasterizerState, 3>(
          [](size_t i) { return std::make_unique<Gpu::RasterizerState>(describe(i)); }))
{
}

} // namespace Shader
