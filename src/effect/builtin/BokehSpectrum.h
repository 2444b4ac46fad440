#pragma once

#include "media/ComputeShader.h"
#include "media/PixelShader.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Gpu {
class Buffer;
}

namespace Media {
class ResourceBuffer;
}

namespace Effect {

// レンズブラー's gather under a figure mask as one FFT convolution (shaders/BokehSpectrum.cs.hlsl):
// a few passes over a power-of-two grid whatever the mask's size, where the gather reads every mask
// texel for every pixel. Used under the GPU lock, as filters draw.
class BokehSpectrum {
public:
    // Longest line a thread group transforms in its shared memory.
    static constexpr uint32_t maxLine = 2048;
    // Columns of at most this many texels are transformed a thread a column.
    static constexpr uint32_t together = 256;

    // The sums wanted: G(k) = the sum over mask texels (i, j) of picture texel (k.x + i, k.y - 1 - j)
    // times the texel's weight, for k from first to last on each axis; outside the picture texels
    // are transparent or clamped to its edge.
    struct Request {
        uint32_t pictureSize[2];
        int side;
        bool clamped;
        int first[2];
        int last[2];
    };
    struct Axis {
        uint32_t size;
        // Picture texel at grid texel 0.
        int origin;
        bool operator==(const Axis&) const = default;
    };
    // No grid when an axis does not fit maxLine. With a transparent outside the grid may be shorter
    // than the texels read: reads past an end go round onto the transparent rest of the grid.
    static std::optional<Axis> axisFor(int firstRead, int lastRead, uint32_t pictureSize, bool clamped);
    // The rows of sums from firstSum to lastSum in bands of step sums, each on a grid of its own
    // that starts count · step rows lower (from grid.origin for the first): one band of the
    // whole picture's grid, or narrower bands where their transforms cost less than the columns
    // of a grid twice the picture's height.
    struct Bands {
        Axis grid;
        int count;
        int step;
    };
    static std::optional<Bands> bandsFor(int firstSum, int lastSum, int side, uint32_t pictureSize, bool clamped);

    BokehSpectrum();
    ~BokehSpectrum();

    // Draws output: pixel centre p takes G at p · scale + bias (between sums linearly, as a sampler
    // reads), divided by the mask's sum of weights. False, drawing nothing, when no grid fits.
    // maskKey names a mask whose texels stay the same while the key does (0: none such); the
    // spectrum of the last such mask is kept for the next draw on the same grid.
    bool draw(::Media::ResourceBuffer& output, ::Media::ResourceBuffer& picture, ::Media::ResourceBuffer& mask,
              const Request& request, const float scale[2], const float bias[2], uint64_t maskKey);

private:
    struct KernelKey {
        uint64_t mask = 0;
        int side = 0;
        uint32_t grid[2] = {};
        bool operator==(const KernelKey&) const = default;
    };
    // The mask's spectrum on the grid, from the cache when its key is the kept one.
    ::Media::ResourceBuffer& kernelFor(::Media::ResourceBuffer& mask, const KernelKey& key);

    ::Media::ComputeShader kernelRows;
    ::Media::ComputeShader kernelColumns;
    ::Media::ComputeShader pictureRows;
    ::Media::ComputeShader filterColumns;
    ::Media::ComputeShader filterColumnsTogether;
    ::Media::ComputeShader inverseRows;
    ::Media::PixelShader spectralWhole;
    ::Media::PixelShader spectralBetween;
    ::Media::PixelShader spectralSums;
    std::unique_ptr<Gpu::Buffer> constants;
    std::unique_ptr<Gpu::Buffer> outputConstants;
    std::unique_ptr<::Media::ResourceBuffer> kernel;
    KernelKey kernelKey;
};

} // namespace Effect
