#include "effect/builtin/BokehSpectrum.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "shaders/BokehSpectral_ps.h"
#include "shaders/BokehSpectrum_filterColumns_cs.h"
#include "shaders/BokehSpectrum_inverseRows_cs.h"
#include "shaders/BokehSpectrum_kernelColumns_cs.h"
#include "shaders/BokehSpectrum_kernelRows_cs.h"
#include "shaders/BokehSpectrum_pictureRows_cs.h"

#include <algorithm>
#include <bit>

namespace Effect {

namespace {

struct BokehSpectrumConstants {
    int32_t columns;
    int32_t rows;
    int32_t origin[2];
    int32_t side;
    int32_t clamped;
    // The grid rows holding wanted sums: rowCount from rowStart, round the grid.
    int32_t rowStart;
    int32_t rowCount;
};
static_assert(sizeof(BokehSpectrumConstants) == 32);

struct BokehSpectralConstants {
    float scale[2];
    float bias[2];
    int32_t gridSize[2];
    int32_t shift[2];
};
static_assert(sizeof(BokehSpectralConstants) == 32);

constexpr int bokehGridFormat = 16; // R32G32_FLOAT
// Planes of the atlas: red and green, blue and alpha.
constexpr unsigned bokehPlanes = 2;

} // namespace

std::optional<BokehSpectrum::Axis> BokehSpectrum::axisFor(int firstRead, int lastRead, uint32_t pictureSize,
                                                          bool clamped)
{
    if (lastRead < firstRead || pictureSize == 0) {
        return std::nullopt;
    }
    // Every texel read has a grid texel of its own.
    Axis axis{static_cast<uint32_t>(std::min<uint64_t>(std::bit_ceil(uint64_t(int64_t(lastRead) - firstRead + 1)),
                                                       uint64_t(maxLine) * 2)),
              firstRead};
    if (!clamped) {
        // The picture from grid texel 0: a read before it lands past the picture's end, one past
        // the grid's end would land on the picture.
        const int64_t need = std::max(
            {int64_t(lastRead) + 1, int64_t(pictureSize) - std::min<int64_t>(firstRead, 0), int64_t(pictureSize)});
        const auto round =
            static_cast<uint32_t>(std::min<uint64_t>(std::bit_ceil(uint64_t(need)), uint64_t(maxLine) * 2));
        if (round < axis.size) {
            axis = {round, 0};
        }
    }
    if (axis.size > maxLine) {
        return std::nullopt;
    }
    return axis;
}

BokehSpectrum::BokehSpectrum()
{
    kernelRows.loadFromMemory(BokehSpectrum_kernelRows_cs);
    kernelColumns.loadFromMemory(BokehSpectrum_kernelColumns_cs);
    pictureRows.loadFromMemory(BokehSpectrum_pictureRows_cs);
    filterColumns.loadFromMemory(BokehSpectrum_filterColumns_cs);
    inverseRows.loadFromMemory(BokehSpectrum_inverseRows_cs);
    spectral.loadFromMemory(BokehSpectral_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BokehSpectrumConstants));
    ::Media::ConstantBufferCommon::create(outputConstants, nullptr, sizeof(BokehSpectralConstants));
}

BokehSpectrum::~BokehSpectrum() = default;

bool BokehSpectrum::draw(::Media::ResourceBuffer& output, ::Media::ResourceBuffer& picture,
                         ::Media::ResourceBuffer& mask, const Request& request, const float scale[2],
                         const float bias[2])
{
    const auto x =
        axisFor(request.first[0], request.last[0] + request.side - 1, request.pictureSize[0], request.clamped);
    const auto y =
        axisFor(request.first[1] - request.side, request.last[1] - 1, request.pictureSize[1], request.clamped);
    if (!x || !y) {
        return false;
    }
    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    const BokehSpectrumConstants values{static_cast<int32_t>(x->size),
                                        static_cast<int32_t>(y->size),
                                        {x->origin, y->origin},
                                        request.side,
                                        request.clamped ? 1 : 0,
                                        (request.first[1] - 1 - y->origin) & static_cast<int32_t>(y->size - 1),
                                        request.last[1] - request.first[1] + 1};
    service.context->updateBuffer(*constants, &values);
    service.context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, constants.get());

    ::Media::ResourceBuffer kernel(x->size, y->size, bokehGridFormat);
    service.setComputeUnorderedAccessView(0, kernel.createUnorderedAccessView());
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, &mask.createShaderResourceView());
    kernelRows.dispatch(1, y->size, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
    kernelColumns.dispatch(x->size, 1, 1);

    ::Media::ResourceBuffer atlas(x->size * bokehPlanes, y->size, bokehGridFormat);
    service.setComputeUnorderedAccessView(0, atlas.createUnorderedAccessView());
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, &picture.createShaderResourceView());
    pictureRows.dispatch(bokehPlanes, y->size, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 1, &kernel.createShaderResourceView());
    filterColumns.dispatch(x->size * bokehPlanes, 1, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 1, nullptr);
    inverseRows.dispatch(bokehPlanes, y->size, 1);
    service.context->setComputeUnorderedAccessView(0, nullptr);

    const BokehSpectralConstants drawn{{scale[0], scale[1]},
                                       {bias[0], bias[1]},
                                       {static_cast<int32_t>(x->size), static_cast<int32_t>(y->size)},
                                       {request.side - 1 - x->origin, -1 - y->origin}};
    service.context->updateBuffer(*outputConstants, &drawn);
    service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, outputConstants.get());
    spectral.draw(output, atlas, kernel, nullptr);
    return true;
}

} // namespace Effect
