#pragma once

#include "media/ComputeShader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Gpu {
class Buffer;
}

namespace Media {
class ResourceBuffer;
}

namespace Effect {

// 縁取り's radial alpha sum over the whole picture as one convolution: FFT passes over a
// power-of-two grid instead of (2·range + 1)² taps per pixel. The picture's top half rides in the
// real part and its bottom half in the imaginary part, which halves the grid. Used under the GPU
// lock, as filters draw.
class BorderSpectrum {
public:
    // Longest line a thread group transforms in its shared memory.
    static constexpr uint32_t maxLine = 2048;

    struct Grid {
        uint32_t columns;
        uint32_t rows;
        // First picture row of the bottom half.
        int split;
    };
    // No grid when the picture and its margins do not fit maxLine.
    static std::optional<Grid> gridFor(uint32_t width, uint32_t height, int range);
    // The window's weights transformed over the grid and scaled by 1 / (columns·rows); texel (i, j)
    // holds the frequency of the bit-reversed i and j, the order the passes leave the lines in.
    static std::vector<float> kernelSpectrum(int range, uint32_t columns, uint32_t rows);

    // Kernels in phases: plane kx + ky·phasesX weighs the offsets -radius..radius, row by row
    // ((2·radius + 1)² weights a plane).
    struct PhaseKernel {
        int radius = 0;
        uint32_t phasesX = 1;
        uint32_t phasesY = 1;
        std::vector<float> weights;
        bool operator==(const PhaseKernel&) const = default;
    };
    // Each plane's spectrum over the grid, complex (two floats a texel), scaled and ordered as
    // kernelSpectrum; the planes side by side, phasesX across and phasesY down.
    static std::vector<float> phaseSpectra(const PhaseKernel& kernel, const Grid& grid);

    BorderSpectrum();
    ~BorderSpectrum();

    // A columns x rows R32G32 picture: texel (x, y) holds in x the sum at border pixel (x, y) of the
    // top half, and in y the sum at border pixel (x, y + split) of the bottom half.
    std::unique_ptr<::Media::ResourceBuffer> sums(::Media::ResourceBuffer& image, int range, const Grid& grid);
    // The picture convolved with each plane of the kernel (the grid made for its radius): planes
    // of sums laid out as sums() lays out one, side by side as phaseSpectra lays them.
    std::unique_ptr<::Media::ResourceBuffer> phaseSums(::Media::ResourceBuffer& image, const PhaseKernel& kernel,
                                                       const Grid& grid);

private:
    const ::Media::ResourceBuffer& spectrumFor(int range, const Grid& grid);
    const ::Media::ResourceBuffer& phaseSpectraFor(const PhaseKernel& kernel, const Grid& grid);
    // The picture's rows transformed, then its columns: its whole spectrum over the grid.
    std::unique_ptr<::Media::ResourceBuffer> pictureSpectrum(::Media::ResourceBuffer& image, const Grid& grid);

    ::Media::ComputeShader forwardRows;
    ::Media::ComputeShader filterColumns;
    ::Media::ComputeShader inverseRows;
    ::Media::ComputeShader forwardColumns;
    ::Media::ComputeShader filterPhases;
    std::unique_ptr<Gpu::Buffer> constants;
    // The last spectrum: an outline keeps its size frame after frame.
    int spectrumRange = 0;
    uint32_t spectrumColumns = 0;
    uint32_t spectrumRows = 0;
    std::unique_ptr<::Media::ResourceBuffer> spectrum;
    // The last phase kernel's spectra.
    PhaseKernel phaseKernel;
    uint32_t phaseColumns = 0;
    uint32_t phaseRows = 0;
    std::unique_ptr<::Media::ResourceBuffer> phaseSpectrum;
};

// 縁取り's reduced walk (sizes past BorderFilter::directLimit) as convolutions: the walk sums the
// bilinear picture at 2o + 1 steps of about one texel a row and a column, so each outline pixel's
// sum is the picture convolved with one kernel, taken at the pixel's position in the picture's
// texels. That position's fraction takes a few values (its phases); the kernel is convolved once a
// phase and the pixel reads its own phase, or blends the two nearest when there are more phases
// than the grid can hold. Works out the geometry and the phase kernels.
struct BorderReduction {
    // The picture w x h, read as a pictureWidth x pictureHeight texture (the shrunk picture, or the
    // picture itself with a pattern), size a.
    static std::optional<BorderReduction> plan(uint32_t w, uint32_t h, uint32_t pictureWidth, uint32_t pictureHeight,
                                               int a);

    BorderSpectrum::Grid grid;
    BorderSpectrum::PhaseKernel kernel;
    // Outline pixel (x, y) lies at texel x·scale + origin (y likewise) of the read picture, less
    // the first phase; the kernels' phases step by 1 / phases from there.
    float scale[2];
    float origin[2];
    // The walk's own range o and its blur limit is computed with it.
    int range;
};

} // namespace Effect
