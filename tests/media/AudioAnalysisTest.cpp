/*
 * Checks how Media::AudioBuffer turns planar float channels into interleaved raw layouts, how it
 * copies and clones frames, and how the Fourier and spectrum analyses read a buffer. The helpers
 * do four jobs: build buffers from float vectors (mono when the right vector is empty), make
 * sines, describe a raw layout by channels, format tag and bits, and read raw bytes back as typed
 * values. The Fourier test compares against a direct double-precision DFT of the same 2048-sample
 * window. The spectrum tests compare against silence, against a longer buffer that repeats the
 * samples, or against band edges worked out in the test.
 */
#include "media/AudioBuffer.h"

#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

std::unique_ptr<Media::AudioBuffer> makeBuffer(const std::vector<float>& left, const std::vector<float>& right)
{
    auto buffer = std::make_unique<Media::AudioBuffer>();
    // An empty right vector makes a one-channel buffer of left.size() frames.
    buffer->allocate(uint32_t(left.size()), right.empty() ? 1 : 2);
    // Each float takes four bytes, so the copy moves left.size() samples into channel 0.
    std::memcpy(buffer->channel(0), left.data(), left.size() * 4);
    if (!right.empty()) {
        std::memcpy(buffer->channel(1), right.data(), right.size() * 4);
    }
    return buffer;
}

std::vector<float> sine(size_t count, double cyclesPerSample, double amplitude = 0.5)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        // Sample i is amplitude·sin(2π·cyclesPerSample·i). For example, 1000/48000 cycles a sample
        // is a 1 kHz tone at 48 kHz.
        samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * double(i)));
    }
    return samples;
}

Media::RawAudioBuffer rawOf(int channels, int tag, int bits)
{
    Media::RawAudioBuffer raw;
    raw.channels = channels;
    raw.formatTag = tag;
    raw.bitsPerSample = bits;
    // Bytes a frame: 2 channels of 16 bits give 4.
    raw.blockAlign = uint32_t(channels * bits / 8);
    return raw;
}

template <typename T> std::vector<T> rawValues(const Media::RawAudioBuffer& raw)
{
    // Reads the raw bytes back as values of T in memory order, so interleaved layouts come back
    // frame by frame.
    std::vector<T> values(raw.data.size() / sizeof(T));
    std::memcpy(values.data(), raw.data.data(), raw.data.size());
    return values;
}

TEST(AudioBufferConvertTest, SixteenBitRoundsHalvesToEvenAndSaturates)
{
    // Values are scaled by 32768, rounded half to even and clamped. 0.5/32768 goes to 0, 1.5/32768
    // to 2, 1.0 (32768) clamps to 32767, -2.0 clamps to -32768, 0.25 gives 8192, and NaN becomes
    // 0.
    const auto buffer =
        makeBuffer({1.0f, 0.5f / 32768.0f, 1.5f / 32768.0f, NAN}, {-1.0f, -0.5f / 32768.0f, -2.0f, 0.25f});
    Media::RawAudioBuffer raw = rawOf(2, 1, 16);
    buffer->convertTo(raw);
    EXPECT_EQ(raw.sampleCount, 4u);
    // Frames interleave left then right, so the expected list reads (L0, R0), (L1, R1), (L2, R2),
    // (L3, R3).
    EXPECT_EQ(rawValues<int16_t>(raw), (std::vector<int16_t>{32767, -32768, 0, 0, 2, -32768, 0, 8192}));
}

TEST(AudioBufferConvertTest, FloatLayoutsAndTheirSizes)
{
    // 0 checks an empty conversion, and 9 a count that is not a multiple of 8.
    for (uint32_t samples : {0u, 1u, 4u, 9u}) {
        SCOPED_TRACE(samples);
        std::vector<float> left(samples), right(samples);
        for (uint32_t i = 0; i < samples; ++i) {
            left[i] = float(i) + 0.25f;
            right[i] = -float(i);
        }
        const auto stereo = makeBuffer(left, right);
        Media::RawAudioBuffer interleaved = rawOf(2, 3, 32);
        stereo->convertTo(interleaved);
        EXPECT_EQ(interleaved.data.size(), samples * 8);
        // Capacity is at least the frame count rounded up to a multiple of 8, at 8 bytes a stereo
        // float frame: 9 frames need room for 16, so 128 bytes.
        EXPECT_GE(interleaved.data.capacity(), (samples + 7) / 8 * 8 * 8);
        const std::vector<float> values = rawValues<float>(interleaved);
        for (uint32_t i = 0; i < samples; ++i) {
            EXPECT_EQ(values[2 * i], left[i]);
            EXPECT_EQ(values[2 * i + 1], right[i]);
        }
        // A mono buffer answers both channels, so its mono mix is doubled.
        const auto mono = makeBuffer(left, {});
        Media::RawAudioBuffer summed = rawOf(1, 3, 32);
        mono->convertTo(summed);
        EXPECT_EQ(summed.data.size(), samples * 4);
        const std::vector<float> sums = rawValues<float>(summed);
        for (uint32_t i = 0; i < samples; ++i) {
            EXPECT_EQ(sums[i], 2.0f * left[i]);
        }
    }
}

TEST(AudioBufferConvertTest, OtherLayoutsAreRefusedWithTheirNumbers)
{
    const auto buffer = makeBuffer({0.5f}, {0.5f});
    // A mono 16-bit integer layout, which convertTo refuses by throwing.
    Media::RawAudioBuffer raw = rawOf(1, 1, 16);
    try {
        buffer->convertTo(raw);
        FAIL() << "converted";
    } catch (const System::Exception& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("audio format not supported."), std::string::npos) << text;
        // The message carries the layout's tag, bit depth and channel count.
        EXPECT_NE(text.find("format = 1, bit = 16, ch = 1"), std::string::npos) << text;
    }
}

TEST(AudioBufferCopyTest, CopiesStopAtTheEndAndMonoTakesTheRightChannel)
{
    const auto source = makeBuffer({1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5});
    Media::AudioBuffer stereo;
    stereo.allocate(4, 2);
    stereo.clear();
    // Only destination frames 2 and 3 are left, so source frames 1 and 2 (2, 3 and -2, -3) land
    // there. Frames 0 and 1 keep the zeros from clear.
    EXPECT_EQ(stereo.copyFrom(2, *source, 1, 5), 4u);
    EXPECT_EQ(std::vector<float>(stereo.channel(0), stereo.channel(0) + 4), (std::vector<float>{0, 0, 2, 3}));
    EXPECT_EQ(std::vector<float>(stereo.channel(1), stereo.channel(1) + 4), (std::vector<float>{0, 0, -2, -3}));
    // An empty source range, from 3 to 3, copies nothing.
    EXPECT_EQ(stereo.copyFrom(0, *source, 3, 3), 0u);
    // Past the source's end nothing is read.
    EXPECT_EQ(stereo.copyFrom(0, *source, 4, 100), 1u);

    Media::AudioBuffer mono;
    mono.allocate(2, 1);
    // A stereo source copied into a one-channel buffer gives the right channel, -1 and -2.
    mono.copyFrom(0, *source, 0, 2);
    EXPECT_EQ(std::vector<float>(mono.channel(0), mono.channel(0) + 2), (std::vector<float>{-1, -2}));

    // clone keeps the channel count and every channel's samples.
    const auto copy = source->clone();
    EXPECT_EQ(copy->channelCount, 2);
    EXPECT_EQ(std::vector<float>(copy->channel(1), copy->channel(1) + 5), (std::vector<float>{-1, -2, -3, -4, -5}));
}

// The magnitudes of an exact DFT of 2048 samples, in double precision.
std::vector<double> referenceMagnitudes(const std::vector<float>& window)
{
    std::vector<double> magnitudes(1024);
    for (size_t m = 0; m < 1024; ++m) {
        std::complex<double> sum;
        for (size_t j = 0; j < 2048; ++j) {
            // Reducing j·m modulo 2048 keeps the angle below 2π, so its rounding does not grow
            // with j·m, which reaches about two million. The sign of the exponent does not change
            // a magnitude.
            sum += double(window[j]) * std::polar(1.0, 2.0 * std::numbers::pi * double(j * m % 2048) / 2048.0);
        }
        // Only bins 0 to 1023 are kept, matching the 1024 values the analysis returns.
        magnitudes[m] = std::abs(sum);
    }
    return magnitudes;
}

TEST(AudioAnalysisTest, FourierOfFiveThousandSamplesIsTheWindowFromSample4096Wrapped)
{
    std::vector<float> left = sine(5000, 0.031, 0.3);
    std::vector<float> right = sine(5000, 0.2, 0.1);
    // Every seventh left sample gets an offset, so the window holds more than the two tones.
    for (size_t i = 0; i < 5000; i += 7) {
        left[i] += 0.05f;
    }
    const std::vector<float> fourier = Media::AudioBlockBuffer::analyzeFourier(*makeBuffer(left, right));
    ASSERT_EQ(fourier.size(), 1024u);

    std::vector<float> window(2048);
    for (size_t j = 0; j < 2048; ++j) {
        // With 5000 samples the window runs from sample 4096 to 4999 and then wraps to samples 0
        // to 1143. The two channels are summed as the analysis mixes them.
        const size_t i = (4096 + j) % 5000;
        window[j] = left[i] + right[i];
    }
    const std::vector<double> expected = referenceMagnitudes(window);
    for (size_t m = 0; m < 1024; ++m) {
        // The expected magnitude is scaled by 48 and capped at 32767. The tolerance is half a unit
        // plus 0.1%.
        const double value = std::min(expected[m] * 48.0, 32767.0);
        EXPECT_NEAR(fourier[m], value, 0.5 + value * 1e-3) << "bin " << m;
    }
    // A buffer without samples still gives 1024 bins, all zero.
    EXPECT_EQ(Media::AudioBlockBuffer::analyzeFourier(Media::AudioBuffer{}), std::vector<float>(1024, 0.0f));
}

TEST(AudioAnalysisTest, SpectrumCountsSilenceAndCyclicWindows)
{
    const auto silence = makeBuffer(std::vector<float>(3000, 0.0f), std::vector<float>(3000, 0.0f));
    for (int count : {1, 15, 16, 127, 128, 512, 513, 1024, 2000}) {
        SCOPED_TRACE(count);
        const std::vector<float> levels = Media::analyzeAudioSpectrum(*silence, count);
        // Counts above 1024 are capped: 2000 gives 1024 levels and 513 gives 513.
        EXPECT_EQ(levels.size(), size_t(std::min(count, 1024)));
        EXPECT_EQ(levels, std::vector<float>(levels.size(), 0.0f));
    }
    // A count of zero or below gives no levels.
    EXPECT_TRUE(Media::analyzeAudioSpectrum(*silence, 0).empty());
    EXPECT_TRUE(Media::analyzeAudioSpectrum(*silence, -5).empty());

    // 100 samples repeat through the window: the same as 2048 samples that repeat them.
    const std::vector<float> shortSamples = sine(100, 0.13);
    std::vector<float> repeated(2048);
    for (size_t j = 0; j < 2048; ++j) {
        repeated[j] = shortSamples[j % 100];
    }
    for (int count : {64, 600}) {
        const std::vector<float> a = Media::analyzeAudioSpectrum(*makeBuffer(shortSamples, {}), count);
        const std::vector<float> b = Media::analyzeAudioSpectrum(*makeBuffer(repeated, {}), count);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            // The tolerance is 0.001 plus 0.01% of the level.
            EXPECT_NEAR(a[i], b[i], 1e-3f + b[i] * 1e-4f) << i;
        }
    }
}

TEST(AudioAnalysisTest, ASinePeaksInTheBandHoldingItsBin)
{
    // 1 kHz at 48 kHz lies at bin 42.67 of the 2048-point transform.
    const double bin = 1000.0 * 2048.0 / 48000.0;
    const std::vector<float> tone = sine(4096, 1000.0 / 48000.0);
    const std::vector<float> levels = Media::analyzeAudioSpectrum(*makeBuffer(tone, tone), 512);
    const size_t peak = size_t(std::max_element(levels.begin(), levels.end()) - levels.begin());
    // Band edges as the analysis defines them.
    double geometric = 2.0;
    size_t band = 0;
    for (size_t e = 1; e <= 512; ++e) {
        geometric *= std::pow(384.0, 1.0 / 512.0);
        // Near the tone the geometric term dominates. It passes 42.67 around e = 263, while the
        // power term adds under one, so the band found lies near 262.
        if (256.0 * std::pow(double(e) / 512.0, 9.0) + geometric > bin) {
            band = e - 1;
            break;
        }
    }
    // Leakage into neighbouring bins lets the peak sit up to two bands away.
    EXPECT_NEAR(double(peak), double(band), 2.0);
    EXPECT_GT(levels[peak], 1000.0f);
}

} // namespace
