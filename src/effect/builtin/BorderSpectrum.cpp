#include "effect/builtin/BorderSpectrum.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/ResourceBuffer.h"
#include "shaders/BorderSpectrum_filterColumns_cs.h"
#include "shaders/BorderSpectrum_forwardRows_cs.h"
#include "shaders/BorderSpectrum_inverseRows_cs.h"

#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace Effect {

namespace {

struct SpectrumConstants {
    int32_t width;
    int32_t height;
    int32_t range;
    int32_t split;
    int32_t columns;
    int32_t rows;
    int32_t unused[2];
};
static_assert(sizeof(SpectrumConstants) == 32);

constexpr int formatR32Float = 41;
constexpr int formatR32G32Float = 16;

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
        for (uint32_t i = 0; i < n; ++i) {
            if (i < order[i]) {
                std::swap(line[i], line[order[i]]);
            }
        }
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
    const int split = static_cast<int>((height + 1) / 2);
    // Circular sums wrap into no border pixel once the grid holds the picture plus both margins.
    const uint64_t columns = std::bit_ceil(uint64_t(width) + 2 * uint64_t(range));
    const uint64_t rows = std::bit_ceil(uint64_t(split) + 2 * uint64_t(range));
    if (columns > maxLine || rows > maxLine) {
        return std::nullopt;
    }
    return Grid{static_cast<uint32_t>(columns), static_cast<uint32_t>(rows), split};
}

std::vector<float> BorderSpectrum::kernelSpectrum(int range, uint32_t columns, uint32_t rows)
{
    const double inverseRange = 1.0 / range;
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
            line[(dx + int(columns)) % int(columns)] = std::max(weight(dx, dy), 0.0);
        }
        transformRow(line);
        windowRows.push_back(std::move(line));
    }
    const double scale = 1.0 / (double(columns) * double(rows));
    std::vector<float> spectrum(size_t(columns) * rows);
    std::vector<std::complex<double>> line(rows);
    for (uint32_t u = 0; u < columns; ++u) {
        std::fill(line.begin(), line.end(), 0.0);
        for (int dy = -range; dy <= range; ++dy) {
            line[(dy + int(rows)) % int(rows)] = windowRows[size_t(dy + range)][u];
        }
        transformColumn(line);
        // The window is even, so its spectrum is real.
        const uint32_t i = transformRow.reorder(u);
        for (uint32_t v = 0; v < rows; ++v) {
            spectrum[size_t(transformColumn.reorder(v)) * columns + i] = static_cast<float>(line[v].real() * scale);
        }
    }
    return spectrum;
}

BorderSpectrum::BorderSpectrum()
{
    forwardRows.loadFromMemory(BorderSpectrum_forwardRows_cs);
    filterColumns.loadFromMemory(BorderSpectrum_filterColumns_cs);
    inverseRows.loadFromMemory(BorderSpectrum_inverseRows_cs);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(SpectrumConstants));
}

BorderSpectrum::~BorderSpectrum() = default;

const ::Media::ResourceBuffer& BorderSpectrum::spectrumFor(int range, const Grid& grid)
{
    if (!spectrum || spectrumRange != range || spectrumColumns != grid.columns || spectrumRows != grid.rows) {
        const std::vector<float> values = kernelSpectrum(range, grid.columns, grid.rows);
        spectrum = std::make_unique<::Media::ResourceBuffer>(grid.columns, grid.rows, formatR32Float);
        ::Media::Direct3DService::Get().context->updateTexture(spectrum->createShaderResourceView(), values.data(), 0);
        spectrumRange = range;
        spectrumColumns = grid.columns;
        spectrumRows = grid.rows;
    }
    return *spectrum;
}

std::unique_ptr<::Media::ResourceBuffer> BorderSpectrum::sums(::Media::ResourceBuffer& image, int range,
                                                              const Grid& grid)
{
    ::Media::Direct3DService& service = ::Media::Direct3DService::Get();
    const ::Media::ResourceBuffer& kernel = spectrumFor(range, grid);
    auto result = std::make_unique<::Media::ResourceBuffer>(grid.columns, grid.rows, formatR32G32Float);
    const SpectrumConstants values{
        static_cast<int32_t>(image.width),  static_cast<int32_t>(image.height), range, grid.split,
        static_cast<int32_t>(grid.columns), static_cast<int32_t>(grid.rows),    {}};
    service.context->updateBuffer(*constants, &values);
    service.context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, constants.get());
    service.setComputeUnorderedAccessView(0, result->createUnorderedAccessView());
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, &image.createShaderResourceView());
    forwardRows.dispatch(1, grid.rows, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, kernel.getTexture());
    filterColumns.dispatch(grid.columns, 1, 1);
    service.context->setShaderResource(Gpu::ShaderStage::Compute, 0, nullptr);
    inverseRows.dispatch(1, grid.rows, 1);
    service.context->setComputeUnorderedAccessView(0, nullptr);
    return result;
}

} // namespace Effect
