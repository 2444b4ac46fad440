#include "effect/builtin/BokehSpectrum.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "shaders/BokehSpectral_between_ps.h"
#include "shaders/BokehSpectral_sums_ps.h"
#include "shaders/BokehSpectral_whole_ps.h"
#include "shaders/BokehSpectrum_filterColumnsTogether_cs.h"
#include "shaders/BokehSpectrum_filterColumns_cs.h"
#include "shaders/BokehSpectrum_inverseRows_cs.h"
#include "shaders/BokehSpectrum_kernelColumns_cs.h"
#include "shaders/BokehSpectrum_kernelRows_cs.h"
#include "shaders/BokehSpectrum_pictureRows_cs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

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
    // The sums' rows the draw owns: pixels whose sum falls outside are left to another band.
    int32_t ownedRows[2];
    // The sums laid out for the linear read: sumsSize from sumsFirst.
    int32_t sumsFirst[2];
    int32_t sumsSize[2];
    int32_t unused[2];
};
static_assert(sizeof(BokehSpectralConstants) == 64);

constexpr int bokehGridFormat = 16; // R32G32_FLOAT
// Planes of the atlas: red and green, blue and alpha.
constexpr unsigned bokehPlanes = 2;
// The shared sampler list's linear sampler clamped to the edge.
constexpr size_t bokehLinearClamp = 1;

// Pixel centres (x + 0.5) land on whole sums when nothing is scaled and the bias is half a sum
// off a whole one.
bool landsOnWholeSums(const float scale[2], const float bias[2])
{
    for (int axis = 0; axis < 2; ++axis) {
        const float centre = bias[axis] + 0.5f;
        if (scale[axis] != 1 || centre != std::floor(centre)) {
            return false;
        }
    }
    return true;
}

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
    filterColumnsTogether.loadFromMemory(BokehSpectrum_filterColumnsTogether_cs);
    inverseRows.loadFromMemory(BokehSpectrum_inverseRows_cs);
    spectralWhole.loadFromMemory(BokehSpectral_whole_ps);
    spectralBetween.loadFromMemory(BokehSpectral_between_ps);
    spectralSums.loadFromMemory(BokehSpectral_sums_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BokehSpectrumConstants));
    ::Media::ConstantBufferCommon::create(outputConstants, nullptr, sizeof(BokehSpectralConstants));
}

BokehSpectrum::~BokehSpectrum() = default;

::Media::ResourceBuffer& BokehSpectrum::kernelFor(::Media::ResourceBuffer& mask, const KernelKey& key)
{
    if (kernel && key.mask != 0 && key == kernelKey) {
        return *kernel;
    }
    kernel = std::make_unique<::Media::ResourceBuffer>(key.grid[0], key.grid[1], bokehGridFormat);
    kernelKey = key;
    ::Media::GpuPass(kernelRows).constants(*constants).input(mask).output(*kernel).dispatch(1, key.grid[1]);
    ::Media::GpuPass(kernelColumns).constants(*constants).output(*kernel).dispatch(key.grid[0]);
    return *kernel;
}

std::optional<BokehSpectrum::Bands> BokehSpectrum::bandsFor(int firstSum, int lastSum, int side, uint32_t pictureSize,
                                                            bool clamped)
{
    // Transform work of a grid of n lines: n log n for the transforms, the rest for the
    // passes' loads and stores and a band's dispatches.
    const auto work = [](uint64_t n) { return double(n) * (std::log2(double(n)) + 4) + 256; };
    std::optional<Bands> best;
    double bestWork = 0;
    if (const auto whole = axisFor(firstSum - side, lastSum - 1, pictureSize, clamped)) {
        best = Bands{*whole, 1, lastSum - firstSum + 1};
        bestWork = work(whole->size);
    }
    // Bands of the sums, each reading rows from side above its first sum on: a grid of
    // size - side sums a band, one more for the linear read below its last.
    const int64_t sums = int64_t(lastSum) - firstSum + 1;
    for (uint64_t size = std::bit_ceil(uint64_t(side) + 2); size <= maxLine && sums > 0; size *= 2) {
        const int64_t owned = int64_t(size) - side;
        const int64_t count = (sums + owned - 1) / owned;
        const double total = double(count) * work(size);
        if (!best || total < bestWork) {
            best =
                Bands{{static_cast<uint32_t>(size), firstSum - side}, static_cast<int>(count), static_cast<int>(owned)};
            bestWork = total;
        }
    }
    return best;
}

bool BokehSpectrum::draw(::Media::ResourceBuffer& output, ::Media::ResourceBuffer& picture,
                         ::Media::ResourceBuffer& mask, const Request& request, const float scale[2],
                         const float bias[2], uint64_t maskKey)
{
    const auto x =
        axisFor(request.first[0], request.last[0] + request.side - 1, request.pictureSize[0], request.clamped);
    const auto y = bandsFor(request.first[1], request.last[1], request.side, request.pictureSize[1], request.clamped);
    if (!x || !y) {
        return false;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    const int32_t rows = static_cast<int32_t>(y->grid.size);
    BokehSpectrumConstants values{static_cast<int32_t>(x->size),
                                  rows,
                                  {x->origin, y->grid.origin},
                                  request.side,
                                  request.clamped ? 1 : 0,
                                  (request.first[1] - 1 - y->grid.origin) & (rows - 1),
                                  std::min(y->step + 1, request.last[1] - request.first[1] + 1)};
    // The kernel's passes read the grid from these too.
    ::Media::writeConstants(*constants, values);
    ::Media::ResourceBuffer& spectrum = kernelFor(mask, {maskKey, request.side, {x->size, y->grid.size}});

    const bool whole = landsOnWholeSums(scale, bias);
    ::Media::PixelShader& spectral = whole ? spectralWhole : spectralBetween;
    ::Media::ResourceBuffer atlas(x->size * bokehPlanes, y->grid.size, bokehGridFormat);
    for (int band = 0; band < y->count; ++band) {
        // The sums this band owns; the last band's reach no further than the request's.
        const int firstOwned = request.first[1] + band * y->step;
        const int lastOwned = band + 1 == y->count ? request.last[1] : firstOwned + y->step - 1;
        if (band > 0) {
            values.origin[1] = y->grid.origin + band * y->step;
            values.rowStart = (firstOwned - 1 - values.origin[1]) & (rows - 1);
            values.rowCount = std::min(y->step + 1, request.last[1] - firstOwned + 1);
            ::Media::writeConstants(*constants, values);
        }
        ::Media::GpuPass(pictureRows)
            .constants(*constants)
            .input(picture)
            .output(atlas)
            .dispatch(bokehPlanes, y->grid.size);
        // The groups' threads share one line of the shared memory's length.
        static_assert(together * 8 <= maxLine);
        const bool columnsTogether = y->grid.size <= together;
        ::Media::GpuPass(columnsTogether ? filterColumnsTogether : filterColumns)
            .constants(*constants)
            .input(1, spectrum)
            .output(atlas)
            .dispatch(columnsTogether ? x->size * bokehPlanes / 8 : x->size * bokehPlanes);
        ::Media::GpuPass(inverseRows).constants(*constants).output(atlas).dispatch(bokehPlanes, y->grid.size);

        const bool first = band == 0;
        const bool last = band + 1 == y->count;
        // The sums the band's pixels read: its own rows and the one below for the linear read,
        // as far as the band's atlas holds them.
        const int32_t sumsRows = std::min(lastOwned + 1, request.last[1]) - firstOwned + 1;
        const BokehSpectralConstants drawn{{scale[0], scale[1]},
                                           {bias[0], bias[1]},
                                           {static_cast<int32_t>(x->size), rows},
                                           {request.side - 1 - x->origin, -1 - values.origin[1]},
                                           {first ? INT32_MIN : firstOwned, last ? INT32_MAX : lastOwned},
                                           {request.first[0], firstOwned},
                                           {request.last[0] - request.first[0] + 1, sumsRows},
                                           {}};
        ::Media::writeConstants(*outputConstants, drawn);
        ::Media::ResourceBuffer* source = &atlas;
        std::unique_ptr<::Media::ResourceBuffer> laidOut;
        if (!whole) {
            laidOut = std::make_unique<::Media::ResourceBuffer>(static_cast<uint32_t>(2 * drawn.sumsSize[0] + 1),
                                                                static_cast<uint32_t>(sumsRows), bokehGridFormat);
            ::Media::GpuPass(spectralSums)
                .constants(*outputConstants)
                .input(atlas)
                .input(spectrum)
                .target(*laidOut)
                .draw();
            service.bindSampler0(
                System::Singleton<Resource::ResourceService>::get().samplerStates.get(bokehLinearClamp));
            source = laidOut.get();
        }
        if (y->count == 1) {
            ::Media::GpuPass(spectral).constants(*outputConstants).input(*source).input(spectrum).target(output).draw();
            continue;
        }
        // The output rows whose sums the band owns, a row wider each way: the shader keeps the
        // exact ones.
        const double height = output.height;
        const double top =
            first ? 0 : std::clamp(std::floor((firstOwned - bias[1]) / double(scale[1]) - 0.5) - 1, 0.0, height);
        const double bottom =
            last ? height : std::clamp(std::ceil((lastOwned + 1 - bias[1]) / double(scale[1]) - 0.5) + 1, 0.0, height);
        if (bottom > top) {
            const Gpu::Viewport area{0, static_cast<float>(top), static_cast<float>(output.width),
                                     static_cast<float>(bottom - top)};
            ::Media::GpuPass(spectral)
                .constants(*outputConstants)
                .input(*source)
                .input(spectrum)
                .target(output)
                .area(area)
                .draw();
        }
    }
    return true;
}

} // namespace Effect
