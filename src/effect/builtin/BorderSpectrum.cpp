/*
 * Computes window sums of a picture as circular convolutions on power-of-two grids. The kernel
 * spectra are worked out on the CPU in double precision, and the picture passes run as compute
 * shaders. sums convolves with one radial window whose spectrum is cached by range and grid.
 * phaseSums convolves with a set of phase kernels laid out as an atlas of planes, cached by kernel
 * and grid. BorderReduction::plan builds those phase kernels by folding a strided, linearly
 * sampled walk into per-phase weight windows, and chooses how many phases fit the atlas and point
 * budgets. The compute passes share one constant buffer: sums and phaseSums write it before their
 * first dispatch, and pictureSpectrum relies on that.
 */
#include "effect/builtin/BorderSpectrum.h"

#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "shaders/BorderSpectrum_filterColumns_cs.h"
#include "shaders/BorderSpectrum_filterPhases_cs.h"
#include "shaders/BorderSpectrum_forwardColumns_cs.h"
#include "shaders/BorderSpectrum_forwardRows_cs.h"
#include "shaders/BorderSpectrum_inverseRows_cs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace Effect {

namespace {

// width and height are the picture's, columns and rows the grid's, and split is gridFor's half
// height. range holds the window's range for sums and the kernel radius for phaseSums.
struct SpectrumConstants {
    int32_t width;
    int32_t height;
    int32_t range;
    int32_t split;
    int32_t columns;
    int32_t rows;
    // Planes across the atlas of phaseSums; 1 for sums.
    int32_t phasesX;
    int32_t unused;
};
static_assert(sizeof(SpectrumConstants) == 32);

// A single channel for the real kernel spectrum of sums; two channels for complex data, which
// covers phase spectra, picture spectra and results.
constexpr int formatR32Float = 41;
constexpr int formatR32G32Float = 16;

// Reverses the low bits of i. With bits = 3, 1 (001) becomes 4 (100) and 6 (110) becomes 3 (011).
uint32_t reversed(uint32_t i, uint32_t bits)
{
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b) {
        r = (r << 1) | ((i >> b) & 1);
    }
    return r;
}

// In place, natural order in and out; the same length for many lines, so the reordering and
// the twiddles are worked out once.
class LineTransform {
public:
    // n must be a power of two, since only then does countr_zero give log2 n. Twiddle j is
    // e^(−2πij/n), so this is the forward DFT with no normalisation; n = 1 leaves the line
    // unchanged.
    explicit LineTransform(uint32_t n) : order(n), twiddles(n / 2)
    {
        const auto bits = static_cast<uint32_t>(std::countr_zero(n));
        for (uint32_t i = 0; i < n; ++i) {
            order[i] = reversed(i, bits);
        }
        for (uint32_t j = 0; j < n / 2; ++j) {
            twiddles[j] = std::polar(1.0, -2.0 * std::numbers::pi * j / n);
        }
    }

    void operator()(std::vector<std::complex<double>>& line) const
    {
        const auto n = static_cast<uint32_t>(line.size());
        // Swapping only where i < order[i] exchanges each bit-reversed pair once; a second swap
        // would undo the first.
        for (uint32_t i = 0; i < n; ++i) {
            if (i < order[i]) {
                std::swap(line[i], line[order[i]]);
            }
        }
        // Radix-2 butterflies over spans 1, 2, 4, and so on; j·stride picks e^(−2πij/(2·span))
        // from the length-n table. For n = 8 and span 2, stride is 2 and the twiddles used are 0
        // and 2.
        for (uint32_t span = 1; span < n; span *= 2) {
            const uint32_t stride = n / (2 * span);
            for (uint32_t start = 0; start < n; start += 2 * span) {
                for (uint32_t j = 0; j < span; ++j) {
                    const std::complex<double> b = line[start + j + span] * twiddles[j * stride];
                    line[start + j + span] = line[start + j] - b;
                    line[start + j] += b;
                }
            }
        }
    }

    // The bit-reversed position of index i, used to store each spectrum frequency at its reversed
    // index.
    uint32_t reorder(uint32_t i) const { return order[i]; }

private:
    std::vector<uint32_t> order;
    std::vector<std::complex<double>> twiddles;
};

} // namespace

std::optional<BorderSpectrum::Grid> BorderSpectrum::gridFor(uint32_t width, uint32_t height, int range)
{
    if (width == 0 || height == 0 || range <= 0) {
        return std::nullopt;
    }
    // The grid's rows cover split, half the picture's height rounded up, plus both margins, and
    // split goes to the shaders with the sums. For 1920×1080 and range 40: split is 540, columns
    // is bit_ceil(2000) = 2048, and rows is bit_ceil(620) = 1024.
    const int split = static_cast<int>((height + 1) / 2);
    // Circular sums wrap into no border pixel once the grid holds the picture plus both margins.
    const uint64_t columns = std::bit_ceil(uint64_t(width) + 2 * uint64_t(range));
    const uint64_t rows = std::bit_ceil(uint64_t(split) + 2 * uint64_t(range));
    // A grid over maxLine on either axis gives no grid, and callers then take another path.
    if (columns > maxLine || rows > maxLine) {
        return std::nullopt;
    }
    return Grid{static_cast<uint32_t>(columns), static_cast<uint32_t>(rows), split};
}

std::vector<float> BorderSpectrum::kernelSpectrum(int range, uint32_t columns, uint32_t rows)
{
    const double inverseRange = 1.0 / range;
    // The weight falls linearly from distance 1 to range + 1 and is 1 + 1/range at the centre.
    // With range 4 it is 1.25 at 0, 1 at 1, 0.5 at 3, and 0 from 5 on; negative values are clamped
    // to 0 below.
    const auto weight = [&](int dx, int dy) {
        return 1.0 - std::min((std::sqrt(double(dx * dx + dy * dy)) - 1.0) * inverseRange, 1.0);
    };
    const LineTransform transformRow(columns);
    const LineTransform transformColumn(rows);
    // Only the window's 2·range + 1 rows are non-zero before the row transforms.
    std::vector<std::vector<std::complex<double>>> windowRows;
    for (int dy = -range; dy <= range; ++dy) {
        std::vector<std::complex<double>> line(columns);
        for (int dx = -range; dx <= range; ++dx) {
            // Negative offsets wrap to the line's end, so the window is centred on index 0 of the
            // circular grid. On a grid from gridFor, columns and rows are at least 2·range + 1, so
            // no two offsets share an index.
            line[(dx + int(columns)) % int(columns)] = std::max(weight(dx, dy), 0.0);
        }
        transformRow(line);
        windowRows.push_back(std::move(line));
    }
    // The 1/(columns·rows) of the inverse DFT is folded into the stored spectrum.
    const double scale = 1.0 / (double(columns) * double(rows));
    std::vector<float> spectrum(size_t(columns) * rows);
    std::vector<std::complex<double>> line(rows);
    // Each frequency column u of the row transforms gets its own column transform, with only the
    // window's 2·range + 1 rows filled and the rest zero.
    for (uint32_t u = 0; u < columns; ++u) {
        std::fill(line.begin(), line.end(), 0.0);
        for (int dy = -range; dy <= range; ++dy) {
            line[(dy + int(rows)) % int(rows)] = windowRows[size_t(dy + range)][u];
        }
        transformColumn(line);
        // The window is even, so its spectrum is real.
        const uint32_t i = transformRow.reorder(u);
        for (uint32_t v = 0; v < rows; ++v) {
            // Both axes are stored at bit-reversed indices: frequency (u, v) lands at column
            // reorder(u) and row reorder(v).
            spectrum[size_t(transformColumn.reorder(v)) * columns + i] = static_cast<float>(line[v].real() * scale);
        }
    }
    return spectrum;
}

std::vector<float> BorderSpectrum::phaseSpectra(const PhaseKernel& kernel, const Grid& grid)
{
    const uint32_t columns = grid.columns;
    const uint32_t rows = grid.rows;
    const int radius = kernel.radius;
    const size_t side = size_t(2 * radius + 1);
    const LineTransform transformRow(columns);
    const LineTransform transformColumn(rows);
    const double scale = 1.0 / (double(columns) * double(rows));
    // Plane (kx, ky) starts at column kx·columns and row ky·rows; each texel holds a real and an
    // imaginary float, hence the factor 2.
    const size_t atlasColumns = size_t(columns) * kernel.phasesX;
    std::vector<float> spectra(atlasColumns * rows * kernel.phasesY * 2);
    std::vector<std::vector<std::complex<double>>> windowRows(side, std::vector<std::complex<double>>(columns));
    std::vector<std::complex<double>> line(rows);
    for (uint32_t ky = 0; ky < kernel.phasesY; ++ky) {
        for (uint32_t kx = 0; kx < kernel.phasesX; ++kx) {
            // The weight planes are stored one after another, plane ky·phasesX + kx, each side ×
            // side and row-major by dy then dx.
            const float* weights = kernel.weights.data() + (size_t(ky) * kernel.phasesX + kx) * side * side;
            for (int dy = -radius; dy <= radius; ++dy) {
                std::vector<std::complex<double>>& row = windowRows[size_t(dy + radius)];
                // The row buffers are reused across phases, so each is cleared before this phase's
                // window is written.
                std::fill(row.begin(), row.end(), 0.0);
                for (int dx = -radius; dx <= radius; ++dx) {
                    row[(dx + int(columns)) % int(columns)] = weights[size_t(dy + radius) * side + size_t(dx + radius)];
                }
                transformRow(row);
            }
            for (uint32_t u = 0; u < columns; ++u) {
                std::fill(line.begin(), line.end(), 0.0);
                for (int dy = -radius; dy <= radius; ++dy) {
                    line[(dy + int(rows)) % int(rows)] = windowRows[size_t(dy + radius)][u];
                }
                transformColumn(line);
                const size_t x = size_t(kx) * columns + transformRow.reorder(u);
                for (uint32_t v = 0; v < rows; ++v) {
                    const size_t y = size_t(ky) * rows + transformColumn.reorder(v);
                    // Phase kernels are not symmetric, so unlike kernelSpectrum the imaginary part
                    // is kept.
                    spectra[(y * atlasColumns + x) * 2] = static_cast<float>(line[v].real() * scale);
                    spectra[(y * atlasColumns + x) * 2 + 1] = static_cast<float>(line[v].imag() * scale);
                }
            }
        }
    }
    return spectra;
}

BorderSpectrum::BorderSpectrum()
{
    forwardRows.loadFromMemory(BorderSpectrum_forwardRows_cs);
    filterColumns.loadFromMemory(BorderSpectrum_filterColumns_cs);
    inverseRows.loadFromMemory(BorderSpectrum_inverseRows_cs);
    forwardColumns.loadFromMemory(BorderSpectrum_forwardColumns_cs);
    filterPhases.loadFromMemory(BorderSpectrum_filterPhases_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(SpectrumConstants));
}

BorderSpectrum::~BorderSpectrum() = default;

// Recomputes on the CPU and uploads only when range or the grid size differs from the kept
// spectrum; otherwise the last texture is returned. The reference stays valid until a call with
// another key replaces it.
const ::Media::ResourceBuffer& BorderSpectrum::spectrumFor(int range, const Grid& grid)
{
    if (!spectrum || spectrumRange != range || spectrumColumns != grid.columns || spectrumRows != grid.rows) {
        const std::vector<float> values = kernelSpectrum(range, grid.columns, grid.rows);
        spectrum = std::make_unique<::Media::ResourceBuffer>(grid.columns, grid.rows, formatR32Float);
        spectrum->upload(values.data());
        spectrumRange = range;
        spectrumColumns = grid.columns;
        spectrumRows = grid.rows;
    }
    return *spectrum;
}

std::unique_ptr<::Media::ResourceBuffer> BorderSpectrum::sums(::Media::ResourceBuffer& image, int range,
                                                              const Grid& grid)
{
    const ::Media::ResourceBuffer& kernel = spectrumFor(range, grid);
    auto result = std::make_unique<::Media::ResourceBuffer>(grid.columns, grid.rows, formatR32G32Float);
    // These values reach the buffer through the first pass, and the two later passes bind the
    // buffer without values and read the same ones. phasesX is 1 for a single plane.
    const SpectrumConstants values{
        static_cast<int32_t>(image.width),  static_cast<int32_t>(image.height), range, grid.split,
        static_cast<int32_t>(grid.columns), static_cast<int32_t>(grid.rows),    1,     0};
    // The three passes transform the result in place.
    ::Media::GpuPass(forwardRows).constants(*constants, values).input(image).output(*result).dispatch(1, grid.rows);
    ::Media::GpuPass(filterColumns)
        .constants(*constants)
        .input(*kernel.getTexture())
        .output(*result)
        .dispatch(grid.columns);
    ::Media::GpuPass(inverseRows).constants(*constants).output(*result).dispatch(1, grid.rows);
    return result;
}

// Cached like spectrumFor, here keyed by PhaseKernel's == together with the grid size.
const ::Media::ResourceBuffer& BorderSpectrum::phaseSpectraFor(const PhaseKernel& kernel, const Grid& grid)
{
    if (!phaseSpectrum || phaseColumns != grid.columns || phaseRows != grid.rows || !(phaseKernel == kernel)) {
        const std::vector<float> values = phaseSpectra(kernel, grid);
        phaseSpectrum = std::make_unique<::Media::ResourceBuffer>(grid.columns * kernel.phasesX,
                                                                  grid.rows * kernel.phasesY, formatR32G32Float);
        phaseSpectrum->upload(values.data());
        phaseKernel = kernel;
        phaseColumns = grid.columns;
        phaseRows = grid.rows;
    }
    return *phaseSpectrum;
}

// Forward row and column transforms of the picture into a grid-sized complex texture. It writes no
// constants, so the buffer must already hold this picture's values, as phaseSums writes them
// first.
std::unique_ptr<::Media::ResourceBuffer> BorderSpectrum::pictureSpectrum(::Media::ResourceBuffer& image,
                                                                         const Grid& grid)
{
    auto result = std::make_unique<::Media::ResourceBuffer>(grid.columns, grid.rows, formatR32G32Float);
    ::Media::GpuPass(forwardRows).constants(*constants).input(image).output(*result).dispatch(1, grid.rows);
    ::Media::GpuPass(forwardColumns).constants(*constants).output(*result).dispatch(grid.columns);
    return result;
}

std::unique_ptr<::Media::ResourceBuffer> BorderSpectrum::phaseSums(::Media::ResourceBuffer& image,
                                                                   const PhaseKernel& kernel, const Grid& grid)
{
    const ::Media::ResourceBuffer& spectra = phaseSpectraFor(kernel, grid);
    const SpectrumConstants values{static_cast<int32_t>(image.width),
                                   static_cast<int32_t>(image.height),
                                   kernel.radius,
                                   grid.split,
                                   static_cast<int32_t>(grid.columns),
                                   static_cast<int32_t>(grid.rows),
                                   static_cast<int32_t>(kernel.phasesX),
                                   0};
    ::Media::writeConstants(*constants, values);
    // The picture is transformed once; filterPhases combines it with each of the phasesX·phasesY
    // kernel planes, with the dispatch's second dimension counting the planes.
    const auto picture = pictureSpectrum(image, grid);
    // The result atlas has the spectra's layout, one grid-sized plane per phase, and the inverse
    // row pass runs over every plane row.
    auto result = std::make_unique<::Media::ResourceBuffer>(grid.columns * kernel.phasesX, grid.rows * kernel.phasesY,
                                                            formatR32G32Float);
    ::Media::GpuPass(filterPhases)
        .constants(*constants)
        .input(*spectra.getTexture())
        .input(*picture)
        .output(*result)
        .dispatch(grid.columns, kernel.phasesX * kernel.phasesY);
    ::Media::GpuPass(inverseRows)
        .constants(*constants)
        .output(*result)
        .dispatch(kernel.phasesX, grid.rows * kernel.phasesY);
    return result;
}

namespace {

// The convolutions of all phases together stay as large as the direct sizes' one at 1080p.
constexpr uint64_t maxPhasePoints = uint64_t(1) << 21;
// Each atlas side is capped so that phasesX·columns and phasesY·rows stay at most 16384 texels;
// maxPhasePoints, 2^21, equals the points of a 2048×1024 grid.
constexpr uint32_t maxAtlasSide = 16384;

// Where the walk's taps of one axis touch texel offset d: each tap di reads the two texels its
// position falls between.
struct ReductionTap {
    // Tap index of the walk, within −range to range.
    int tap;
    // The tap's linear interpolation weight at this offset, in (0, 1].
    float weight;
};

// For each texel offset d, lists the taps whose position z + tap·step lies within one texel, each
// weighted 1 − |z + tap·step|. With step 0.5, phase 0 and d = 0, taps −2 to 2 are scanned and −1,
// 0, 1 are kept with weights 0.5, 1, 0.5; the ends weigh 0 and are dropped.
std::vector<std::vector<ReductionTap>> axisTaps(int radius, float phase, float step, int range)
{
    std::vector<std::vector<ReductionTap>> taps(size_t(2 * radius + 1));
    for (int d = -radius; d <= radius; ++d) {
        const float z = float(d) + phase;
        // The bounds solve |z + tap·step| ≤ 1 for tap, given a positive step, and are clipped to
        // the walk's range.
        const int first = std::max(-range, int(std::ceil((-z - 1) / step)));
        const int last = std::min(range, int(std::floor((1 - z) / step)));
        for (int tap = first; tap <= last; ++tap) {
            const float weight = 1 - std::fabs(z + float(tap) * step);
            if (weight > 0) {
                taps[size_t(d + radius)].push_back({tap, weight});
            }
        }
    }
    return taps;
}

// The phases an axis's texel positions take, one per outline pixel of a period.
uint32_t phaseCount(uint32_t size, uint32_t pictureSize)
{
    // Positions repeat after size/gcd outline pixels: 1920 pixels over a 640-texel picture give
    // gcd 640, so 3 phases.
    return size / std::gcd(size, pictureSize);
}

} // namespace

// Gives no plan for zero sizes, a non-positive a, a grid over maxLine, or an atlas with no room
// for a single phase.
std::optional<BorderReduction> BorderReduction::plan(uint32_t w, uint32_t h, uint32_t pictureWidth,
                                                     uint32_t pictureHeight, int a)
{
    if (w == 0 || h == 0 || pictureWidth == 0 || pictureHeight == 0 || a <= 0) {
        return std::nullopt;
    }
    // The same m, o and reach as BorderFilter's scaled walk: a = 100 gives m = 3, o = 34 and reach
    // 104.
    const int m = a / 40 + 1;
    const int o = (a + m) / m;
    const auto reach = static_cast<float>(2 * (m - 1) + a);
    const uint32_t sizes[2] = {w, h};
    const uint32_t pictureSizes[2] = {pictureWidth, pictureHeight};
    BorderReduction result{};
    result.range = o;
    float steps[2];
    float phases[2];
    for (int axis = 0; axis < 2; ++axis) {
        const auto size = static_cast<float>(sizes[axis]);
        const auto pictureSize = static_cast<float>(pictureSizes[axis]);
        // Per output pixel, the walk's step in picture texels and the picture-to-output scale. For
        // output 1920 over picture 640 with a = 100, step = 104·640/(1920·34) ≈ 1.02 and scale is
        // 1/3.
        steps[axis] = reach * pictureSize / (size * static_cast<float>(o));
        result.scale[axis] = pictureSize / size;
        // The canvas's first pixel centre, a texels before the image, mapped into picture texels;
        // it splits into an integer origin and a phase in [0, 1). In the same example, (0.5 −
        // 100)/3 − 0.5 ≈ −33.67 gives origin −34 and phase ≈ 0.33.
        const float origin = (0.5f - static_cast<float>(a)) * pictureSize / size - 0.5f;
        phases[axis] = origin - std::floor(origin);
        result.origin[axis] = origin - phases[axis];
    }
    // The kernel reaches the walk's furthest tap, o·step texels, plus a margin of 3. In the
    // example, 34·1.02 + 3 ≈ 37.67 rounds up to 38.
    const int radius = static_cast<int>(std::ceil(static_cast<float>(o) * std::max(steps[0], steps[1]) + 3));
    const auto grid = BorderSpectrum::gridFor(pictureWidth, pictureHeight, radius);
    if (!grid) {
        return std::nullopt;
    }
    result.grid = *grid;
    // Phases are first capped so the atlas fits maxAtlasSide; then the larger count drops by one
    // until all planes together fit maxPhasePoints or a single plane remains.
    uint32_t countX = std::min(phaseCount(w, pictureWidth), maxAtlasSide / grid->columns);
    uint32_t countY = std::min(phaseCount(h, pictureHeight), maxAtlasSide / grid->rows);
    while (uint64_t(countX) * countY * grid->columns * grid->rows > maxPhasePoints && countX * countY > 1) {
        (countX >= countY ? countX : countY) -= 1;
    }
    // phaseCount is at least 1, so a zero here means one grid already exceeds maxAtlasSide on that
    // axis.
    if (countX == 0 || countY == 0) {
        return std::nullopt;
    }
    BorderSpectrum::PhaseKernel& kernel = result.kernel;
    kernel.radius = radius;
    kernel.phasesX = countX;
    kernel.phasesY = countY;
    const size_t side = size_t(2 * radius + 1);
    kernel.weights.assign(size_t(countX) * countY * side * side, 0.0f);
    // The walk's radial weight works on tap indices, not texel offsets: it is 1 + 0.5/o at the
    // centre and 0 from o + 0.5 on.
    const auto walkWeight = [o](int i, int j) {
        const float d = std::sqrt(float(i * i + j * j));
        return std::max(0.0f, 1 - std::min((d - 0.5f) / float(o), 1.0f));
    };
    for (uint32_t ky = 0; ky < countY; ++ky) {
        // Plane k of an axis takes the phase phases + k/count, spreading the planes evenly across
        // one texel.
        const auto rows = axisTaps(radius, phases[1] + float(ky) / float(countY), steps[1], o);
        for (uint32_t kx = 0; kx < countX; ++kx) {
            const auto columns = axisTaps(radius, phases[0] + float(kx) / float(countX), steps[0], o);
            float* plane = kernel.weights.data() + (size_t(ky) * countX + kx) * side * side;
            for (size_t dy = 0; dy < side; ++dy) {
                for (size_t dx = 0; dx < side; ++dx) {
                    // Each texel offset (dx, dy) sums every pair of a row tap and a column tap
                    // that touch it, the walk's weight times both interpolation weights. This
                    // folds the strided, sampled walk into one window per phase.
                    float sum = 0;
                    for (const ReductionTap& row : rows[dy]) {
                        for (const ReductionTap& column : columns[dx]) {
                            sum += walkWeight(column.tap, row.tap) * column.weight * row.weight;
                        }
                    }
                    plane[dy * side + dx] = sum;
                }
            }
        }
    }
    return result;
}

} // namespace Effect
