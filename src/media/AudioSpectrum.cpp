/*
 * Turns an audio buffer into a row of levels for display. Each 2048-sample window of each of two
 * channels goes through an in-place radix-2 FFT. Its power is summed into 512 bands whose edges
 * widen toward the top, and each band keeps its highest level over all windows. The bands are then
 * smoothed, resampled to the caller's count and smoothed again by a width that depends on that
 * count. analyzeFourier uses the same windowing to return the raw bin magnitudes of a one-channel
 * copy.
 */
#include "media/AudioBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace Media {

namespace {

// Window length in samples; the bit reversal and butterflies in transform need a power of two.
constexpr size_t windowSize = 2048;
constexpr size_t halfWindow = windowSize / 2;
constexpr size_t bandCount = 512;
constexpr float maxLevel = 32767.0f;

using Spectrum = std::vector<std::complex<float>>;

// The radix-2 transform of one window of real samples, in place.
void transform(Spectrum& values)
{
    // Bit-reversal reorder: j steps through the bit-reversed counterpart of i, e.g. for n = 8, i =
    // 1 gives j = 4 and i = 3 gives j = 6; swapping only when i < j moves each pair once.
    const size_t n = values.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(values[i], values[j]);
        }
    }
    // Butterfly stages over blocks of 2, 4, ... n; step scales k so the twiddle angle is
    // 2πk/length, e.g. n = 8 and length = 4 give step 2 and angles 0 and π/2.
    for (size_t length = 2; length <= n; length <<= 1) {
        const size_t step = n / length;
        for (size_t start = 0; start < n; start += length) {
            for (size_t k = 0; k < length / 2; ++k) {
                const float angle = float(k * step) * (2.0f * std::numbers::pi_v<float> / float(n));
                const std::complex<float> twiddle(std::cos(angle), std::sin(angle));
                const std::complex<float> odd = values[start + k + length / 2] * twiddle;
                values[start + k + length / 2] = values[start + k] - odd;
                values[start + k] += odd;
            }
        }
    }
}

// Calls use with the transform of every window: windows start every 2048 samples while the
// start lies inside the buffer, and wrap around to its start.
template <typename Use> void forEachWindow(const float* samples, uint32_t count, Use use)
{
    Spectrum values(windowSize);
    // A count of 0 skips the loop, so the modulo never divides by zero; with 3000 samples the
    // second window reads 2048..2999 and then wraps to 0..1095.
    for (uint64_t start = 0; start < count; start += windowSize) {
        for (size_t j = 0; j < windowSize; ++j) {
            values[j] = {samples[(start + j) % count], 0.0f};
        }
        transform(values);
        use(values);
    }
}

// The band edges in bin positions: a ninth-power curve over a geometric one, 2 up to 1024.
std::array<float, bandCount + 1> bandEdges()
{
    std::array<float, bandCount + 1> edges{};
    edges[0] = 2.0f;
    const float factor = std::pow(384.0f, 1.0f / float(bandCount));
    float geometric = 2.0f;
    for (size_t e = 1; e <= bandCount; ++e) {
        geometric *= factor;
        edges[e] = 256.0f * std::pow(float(e) / float(bandCount), 9.0f) + geometric;
    }
    return edges;
}

// Power over the positions x0..x1, a bin covering [m, m + 1).
float bandPower(const std::vector<float>& power, float x0, float x1)
{
    // bin clamps a position at or past the end to the last bin, so an edge of exactly 1024 reads
    // bin 1024.
    const auto bin = [&](float position) { return power[std::min(size_t(position), power.size() - 1)]; };
    const float h = std::trunc(x0);
    const float l = h + 1.0f - x0;
    // A band narrower than one bin is a linear mix of bins h and h + 1 times its width, e.g.
    // 2.25..2.75 gives l = 0.75 and (0.25·bin 3 + 0.75·bin 2)·0.5.
    if (x1 - x0 < 1.0f) {
        return ((1.0f - l) * bin(h + 1.0f) + l * bin(h)) * (x1 - x0);
    }
    // Otherwise the partly covered first bin, the whole bins and the partly covered last bin are
    // added: 2.5..5.25 gives 0.5·bin 2 + bin 3 + bin 4 + 0.25·bin 5.
    float sum = 0.0f;
    if (x0 != h) {
        sum += l * bin(h);
        x0 = h + 1.0f;
    }
    for (float k = std::trunc(x0); k < std::trunc(x1); k += 1.0f) {
        sum += bin(k);
    }
    x0 = std::trunc(x1);
    if (x0 < x1) {
        sum += (x1 - x0) * bin(x0);
    }
    return sum;
}

// Weighted mean around index o of the values within range.
template <typename Weight> float weightedMean(const std::vector<float>& values, int o, int radius, Weight weight)
{
    float sum = 0.0f;
    float weights = 0.0f;
    // The window is cut at both ends and divided only by the weights used, so edge values keep
    // their scale; with no weights the result is 0.
    for (int k = std::max(0, o - radius); k <= std::min(int(values.size()) - 1, o + radius); ++k) {
        const float w = weight(k - o);
        sum += w * values[size_t(k)];
        weights += w;
    }
    return weights > 0.0f ? sum / weights : 0.0f;
}

std::vector<float> mapToCount(const std::vector<float>& smoothed, int count)
{
    std::vector<float> mapped(size_t(count), 0.0f);
    // Up to 512 outputs, each band goes to the output nearest s·count/512 (the +256 rounds) and
    // each output keeps its largest band, e.g. count 4 sends band 64 to output 1.
    if (count <= int(bandCount)) {
        for (size_t s = 0; s < bandCount; ++s) {
            const size_t k = (s * size_t(count) + 256) / bandCount;
            if (k < mapped.size()) {
                mapped[k] = std::max(mapped[k], smoothed[s]);
            }
        }
        return mapped;
    }
    // More outputs than bands interpolate linearly, e.g. count 1024 and j = 3 give x = 1.5, half
    // of band 1 and half of band 2; past band 511 the neighbour counts as 0.
    for (int j = 0; j < count; ++j) {
        const float x = float(j) * float(bandCount) / float(count);
        const auto k = size_t(x);
        const float u = float(k) + 1.0f - x;
        const float next = k + 1 < bandCount ? smoothed[k + 1] : 0.0f;
        mapped[size_t(j)] = u * smoothed[k] + (1.0f - u) * next;
    }
    return mapped;
}

std::vector<float> finalSmoothing(const std::vector<float>& values)
{
    const int count = int(values.size());
    // Up to 15 values pass through unchanged; up to 127 a three-tap mean weighs each side at
    // 2·count against a centre of 512, e.g. 64 values give sides of 128, so an inner centre holds
    // 2/3.
    if (count <= 15) {
        return values;
    }
    std::vector<float> result(values.size());
    if (count <= 127) {
        const auto side = float(2 * count);
        for (int o = 0; o < count; ++o) {
            result[size_t(o)] = weightedMean(values, o, 1, [&](int d) { return d == 0 ? 512.0f : side; });
        }
        return result;
    }
    // Larger counts use a triangular window of radius 2·count/256, e.g. 128 values give radius 1,
    // and 1024 give radius 8 with weights 9 down to 1.
    const int radius = (2 * count) >> 8;
    for (int o = 0; o < count; ++o) {
        result[size_t(o)] = weightedMean(values, o, radius, [&](int d) { return float(radius + 1 - std::abs(d)); });
    }
    return result;
}

} // namespace

std::vector<float> analyzeAudioSpectrum(const AudioBuffer& buffer, int count)
{
    // A count below 1 returns an empty vector; a count above 1024 is lowered to 1024.
    if (count < 1) {
        return {};
    }
    count = std::min(count, int(halfWindow));
    static const std::array<float, bandCount + 1> edges = bandEdges();
    std::vector<float> peaks(bandCount, 0.0f);
    // One more than the half spectrum: the last band may end on position 1024.
    std::vector<float> power(halfWindow + 1);
    std::vector<float> unfilled(halfWindow + 1);
    // Both channels feed the same peaks; an empty buffer skips the loop and leaves every level at
    // 0.
    for (int k = 0; k < 2 && buffer.sampleCount != 0; ++k) {
        forEachWindow(buffer.channel(k), buffer.sampleCount, [&](const Spectrum& values) {
            for (size_t m = 0; m < unfilled.size(); ++m) {
                unfilled[m] = std::norm(values[m]);
            }
            power = unfilled;
            // Bins 1..510 are raised to the smaller of their two neighbours, so a one-bin dip
            // between stronger bins is filled; unfilled keeps the original values for the
            // comparisons.
            for (size_t m = 1; m < 511; ++m) {
                power[m] = std::max(unfilled[m], std::min(unfilled[m - 1], unfilled[m + 1]));
            }
            for (size_t i = 0; i < bandCount; ++i) {
                // Level is 48·√power − 64, clamped to 0..32767; each band keeps its largest level
                // over all windows of both channels.
                const float level = std::sqrt(bandPower(power, edges[i], edges[i + 1])) * 48.0f - 64.0f;
                peaks[i] = std::max(peaks[i], std::clamp(level, 0.0f, maxLevel));
            }
        });
    }
    std::vector<float> smoothed(bandCount);
    for (int o = 0; o < int(bandCount); ++o) {
        // A 1-2-1 mean over neighbouring bands, taken before resampling.
        smoothed[size_t(o)] = weightedMean(peaks, o, 1, [](int d) { return d == 0 ? 2.0f : 1.0f; });
    }
    return finalSmoothing(mapToCount(smoothed, count));
}

std::vector<float> AudioBlockBuffer::analyzeFourier(const AudioBuffer& buffer)
{
    // The buffer is converted to one channel of 32-bit samples, which the loop below reads as
    // floats.
    RawAudioBuffer mono;
    mono.channels = 1;
    mono.formatTag = 3;
    mono.bitsPerSample = 32;
    mono.blockAlign = 4;
    buffer.convertTo(mono);
    std::vector<float> magnitudes(halfWindow, 0.0f);
    // Each window overwrites magnitudes, so the returned values come from the last window; with no
    // samples the loop never runs and 1024 zeros are returned.
    forEachWindow(static_cast<const float*>(mono.data.data()), mono.sampleCount, [&](const Spectrum& values) {
        for (size_t m = 0; m < halfWindow; ++m) {
            magnitudes[m] = std::clamp(std::abs(values[m]) * 48.0f, 0.0f, maxLevel);
        }
    });
    return magnitudes;
}

} // namespace Media
