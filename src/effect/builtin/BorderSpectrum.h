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

    BorderSpectrum();
    ~BorderSpectrum();

    // A columns x rows R32G32 picture: texel (x, y) holds in x the sum at border pixel (x, y) of the
    // top half, and in y the sum at border pixel (x, y + split) of the bottom half.
    std::unique_ptr<::Media::ResourceBuffer> sums(::Media::ResourceBuffer& image, int range, const Grid& grid);

private:
    const ::Media::ResourceBuffer& spectrumFor(int range, const Grid& grid);

    ::Media::ComputeShader forwardRows;
    ::Media::ComputeShader filterColumns;
    ::Media::ComputeShader inverseRows;
    std::unique_ptr<Gpu::Buffer> constants;
    // The last spectrum: an outline keeps its size frame after frame.
    int spectrumRange = 0;
    uint32_t spectrumColumns = 0;
    uint32_t spectrumRows = 0;
    std::unique_ptr<::Media::ResourceBuffer> spectrum;
};

} // namespace Effect
