/*
 * Tests the mapping from an output sample to a source position, and the resampler that reads from
 * that position. FakeSource hands out one-second blocks of known values through a fetch function.
 * reference() computes independently what an ideal reader outputs from the same position: a copy,
 * linear interpolation or a span average depending on the effective rate. The ideal reader gives
 * silence past the end and reverses its output for a negative speed. The first test pins
 * positions, including hostile inputs; the second compares the resampler with the reference over
 * many cases; the last checks a few values by hand.
 */
#include "cache/AudioResample.h"

#include "media/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A source of `blocks` one-second blocks of `rate` samples, the last one `tail`
// samples long. Sample k of the whole source is (k + 1) / 1000 on the left and
// twice that, negated, on the right.
struct FakeSource {
    int32_t rate;
    int64_t blocks;
    uint32_t tail;
    bool mono;

    // Samples in the whole source: the full blocks plus the tail; {8, 2, 5} has 8 + 5 = 13.
    int64_t total() const { return (blocks - 1) * rate + tail; }
    static float left(int64_t k) { return float(k + 1) / 1000.0f; }
    // A mono source gives the same value on both sides, matching a single channel fed to both
    // outputs.
    float right(int64_t k) const { return mono ? left(k) : -2.0f * float(k + 1) / 1000.0f; }

    Cache::SourceBlockFetch fetch() const
    {
        // Captures a copy of the source, so the fetch does not depend on the FakeSource outliving
        // it. Blocks outside 0 to blocks - 1 return an empty pointer.
        return [*this](int64_t block) -> std::shared_ptr<const Media::AudioBuffer> {
            if (block < 0 || block >= blocks) {
                return {};
            }
            auto buffer = std::make_shared<Media::AudioBuffer>();
            // Every block is rate samples long except the last, which holds tail.
            const uint32_t count = block == blocks - 1 ? tail : uint32_t(rate);
            buffer->allocate(count, mono ? 1 : 2);
            for (uint32_t i = 0; i < count; ++i) {
                // k is the sample's index in the whole source, so the values continue across block
                // edges.
                const int64_t k = block * rate + i;
                buffer->channel(0)[i] = left(k);
                if (!mono) {
                    buffer->channel(1)[i] = right(k);
                }
            }
            return buffer;
        };
    }
};

// The output an ideal reader gives: the source read at positions (a + j x g) /
// r source samples, copied, interpolated or averaged over each output sample's
// span; silence once a sample that output needs lies past the end; reversed for
// a negative speed.
std::vector<std::pair<float, float>> reference(const FakeSource& source, int64_t a, int64_t g, int64_t r, uint32_t n,
                                               bool reverse)
{
    // Output starts silent; a break leaves the rest at zero.
    std::vector<std::pair<float, float>> out(n, {0.0f, 0.0f});
    // An effective rate of 0 means the speed rounded to zero: all silence.
    if (g == 0) {
        return out;
    }
    uint32_t produced = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const int64_t start = a + j * g;
        double l = 0.0;
        double rr = 0.0;
        // g is the source step per output sample, in units of 1/r source samples; g equal to r
        // means one source sample per output sample.
        if (g == r) {
            const int64_t k = start / r;
            if (k >= source.total()) {
                break;
            }
            l = source.left(k);
            rr = source.right(k);
        } else if (g < r) {
            // Below speed 1, the reader interpolates between samples k and k + 1, so both must
            // exist. With g 4 and r 8, start 4 gives k 0 and frac 0.5, so the left channel is
            // 0.0015.
            const int64_t k = start / r;
            if (k + 1 >= source.total()) {
                break;
            }
            const double frac = double(start % r) / double(r);
            l = source.left(k) * (1 - frac) + source.left(k + 1) * frac;
            rr = source.right(k) * (1 - frac) + source.right(k + 1) * frac;
        } else {
            // Above speed 1, the reader averages the source samples under [start, start + g), each
            // weighted by its overlap over g; the span must end inside the source.
            const int64_t end = start + g;
            if ((end - 1) / r >= source.total()) {
                break;
            }
            for (int64_t k = start / r; k * r < end; ++k) {
                // With g 16 and r 8, start 16 covers samples 2 and 3 by half each: (0.003 + 0.004)
                // / 2 = 0.0035.
                const double overlap = double(std::min(end, (k + 1) * r) - std::max(start, k * r)) / double(g);
                l += source.left(k) * overlap;
                rr += source.right(k) * overlap;
            }
        }
        out[j] = {float(l), float(rr)};
        // produced counts the outputs before the first one past the end.
        produced = j + 1;
    }
    // For a negative speed, the span forward from a is read, then only the produced part is
    // reversed, so silence stays at the end: from sample 3, four outputs give samples 6, 5, 4, 3.
    if (reverse) {
        std::reverse(out.begin(), out.begin() + produced);
    }
    return out;
}

} // namespace

TEST(AudioResample, SourcePositionOfOffsetsAndSpeeds)
{
    // Worked first case: G = 44100, and A = 100000 x 44100 = 4410000000 in units of 1/48000 source
    // sample, which is exactly source sample 91875. That is block 2 (88200) plus sample 3675, with
    // phase 0. For p = 1, A = 44100 falls short of one sample and stays as phase.
    struct Case {
        int64_t first;
        int32_t outputRate;
        int32_t sourceRate;
        double offset;
        double speed;
        Cache::SourcePosition expected;
    };
    // For speed 0.3125, G = 3 and A = 5 x 3 = 15, which is sample 1 of rate 8 with phase 7.
    const Case cases[] = {
        // G = S for speed 1; block, sample and phase of A = p x G.
        {100000, 48000, 44100, 0.0, 1.0, {44100, 2, 3675, 0, false}},
        {1, 48000, 44100, 0.0, 1.0, {44100, 0, 0, 44100, false}},
        {48000, 48000, 48000, 0.0, -1.0, {48000, 1, 0, 0, true}},
        // 0.05 x 8 = 0.4 rounds to 0: silence.
        {5, 8, 8, 0.0, 0.05, {0, 0, 0, 0, false}},
        // Halves round away from zero: 8 x 0.3125 = 2.5 -> 3.
        {5, 8, 8, 0.0, 0.3125, {3, 0, 1, 7, false}},
        // The offset adds llround(S x R x o); a negative sum starts at 0.
        {0, 48000, 48000, 1.5, 1.0, {48000, 1, 24000, 0, false}},
        {10, 48000, 48000, -1.0, 1.0, {48000, 0, 0, 0, false}},
        // Hostile values read silence or start at 0; nothing overflows.
        {5, 8, 8, 0.0, std::nan(""), {0, 0, 0, 0, false}},
        {5, 8, 8, 0.0, INFINITY, {0, 0, 0, 0, false}},
        {5, 8, 8, 0.0, -INFINITY, {0, 0, 0, 0, true}},
        {5, 8, 8, 0.0, 1e300, {0, 0, 0, 0, false}},
        {INT64_MAX, 8, 8, 0.0, 2.0, {0, 0, 0, 0, false}},
        {INT64_MAX / 8, 8, 8, 1e17, 1.0, {0, 0, 0, 0, false}},
        {-5, 8, 8, 0.0, 1.0, {8, 0, 0, 0, false}},
        {5, 8, 8, std::nan(""), 1.0, {8, 0, 5, 0, false}},
        {5, 0, 8, 0.0, 1.0, {0, 0, 0, 0, false}},
        {5, -8, 8, 0.0, 1.0, {0, 0, 0, 0, false}},
    };
    // Each field is compared separately, tagged with first and speed to identify the failing case.
    for (const Case& c : cases) {
        const Cache::SourcePosition p =
            Cache::computeSourcePosition(c.first, c.outputRate, c.sourceRate, c.offset, c.speed);
        EXPECT_EQ(p.effectiveRate, c.expected.effectiveRate) << c.first << " " << c.speed;
        EXPECT_EQ(p.block, c.expected.block) << c.first << " " << c.speed;
        EXPECT_EQ(p.sample, c.expected.sample) << c.first << " " << c.speed;
        EXPECT_EQ(p.phase, c.expected.phase) << c.first << " " << c.speed;
        EXPECT_EQ(p.reverse, c.expected.reverse) << c.first << " " << c.speed;
    }
}

TEST(AudioResample, ReadsMatchAnIdealReader)
{
    struct Case {
        const char* name;
        FakeSource source;
        int32_t outputRate;
        double speed;
        double offset;
        int64_t first;
        uint32_t count;
    };
    // Source {8, 2, 5} holds 13 samples, so copying 8 from sample 10 gives samples 10 to 12 and
    // then silence.
    const Case cases[] = {
        {"speed 1 copies", {8, 3, 8, false}, 8, 1.0, 0.0, 3, 12},
        {"speed -1 copies backwards", {8, 3, 8, false}, 8, -1.0, 0.0, 3, 12},
        {"speed 0.5 interpolates", {8, 3, 8, false}, 8, 0.5, 0.0, 3, 20},
        {"speed 0.5 at 48000 Hz", {48000, 2, 48000, false}, 48000, 0.5, 0.0, 1001, 4000},
        {"speed 2 averages pairs", {8, 4, 8, false}, 8, 2.0, 0.0, 1, 12},
        {"speed 1.5 averages spans", {8, 4, 8, false}, 8, 1.5, 0.0, 1, 12},
        {"rates differ", {44100, 2, 44100, false}, 48000, 1.0, 0.0, 47000, 2000},
        {"speed rounding to 0 is silent", {8, 3, 8, false}, 8, 0.05, 0.0, 0, 8},
        {"mono feeds both channels", {8, 3, 8, true}, 8, 0.5, 0.0, 3, 10},
        {"copy past the end", {8, 2, 5, false}, 8, 1.0, 0.0, 10, 8},
        {"backwards past the end", {8, 2, 5, false}, 8, -1.0, 0.0, 10, 8},
        {"interpolation past the end", {8, 2, 5, false}, 8, 0.5, 0.0, 22, 8},
        {"average past the end", {8, 2, 5, false}, 8, 2.0, 0.0, 5, 8},
        {"start on the last sample while upsampling", {8, 1, 8, false}, 8, 0.5, 0.0, 14, 4},
        {"start past the end", {8, 1, 8, false}, 8, 1.0, 0.0, 9, 4},
        {"offset in seconds", {8, 3, 8, false}, 8, 1.0, 1.25, 0, 6},
    };
    for (const Case& c : cases) {
        // Each case runs the real position computation, then checks the resampler against the
        // reference started at the same position.
        const Cache::SourcePosition position =
            Cache::computeSourcePosition(c.first, c.outputRate, c.source.rate, c.offset, c.speed);
        Media::AudioBuffer output;
        // The output is stereo even for a mono source, so the mono case can check that both
        // channels are fed.
        output.allocate(c.count, 2);
        Cache::resampleAudio(output, position, c.outputRate, c.source.rate, c.source.fetch());

        // Rebuilds A in units of 1/R source samples: (block x S + sample) x R + phase.
        const int64_t a = (position.block * c.source.rate + position.sample) * c.outputRate + position.phase;
        const auto expected = reference(c.source, a, position.effectiveRate, c.outputRate, c.count, position.reverse);
        for (uint32_t j = 0; j < c.count; ++j) {
            // The 1e-5 tolerance allows the resampler's float results to differ slightly from the
            // reference's double sums.
            ASSERT_NEAR(output.channel(0)[j], expected[j].first, 1e-5f) << c.name << " sample " << j;
            ASSERT_NEAR(output.channel(1)[j], expected[j].second, 1e-5f) << c.name << " sample " << j;
        }
    }
}

TEST(AudioResample, KnownValues)
{
    const FakeSource source{8, 3, 8, false};
    Media::AudioBuffer output;
    output.allocate(4, 2);
    // Speed 2 from sample 2: each output is the mean of two source samples.
    Cache::resampleAudio(output, Cache::computeSourcePosition(1, 8, 8, 0.0, 2.0), 8, 8, source.fetch());
    // Output 0 averages samples 2 and 3: (0.003 + 0.004) / 2.
    EXPECT_FLOAT_EQ(output.channel(0)[0], 0.0035f);
    // Output 3 starts 6 samples further on, at samples 8 and 9: (0.009 + 0.010) / 2.
    EXPECT_FLOAT_EQ(output.channel(0)[3], 0.0095f);
    // Speed -1 from sample 3: samples 6, 5, 4, 3.
    Cache::resampleAudio(output, Cache::computeSourcePosition(3, 8, 8, 0.0, -1.0), 8, 8, source.fetch());
    // Sample 6 is 7 / 1000; the right channel of sample 3 is -2 x 0.004.
    EXPECT_FLOAT_EQ(output.channel(0)[0], 0.007f);
    EXPECT_FLOAT_EQ(output.channel(0)[3], 0.004f);
    EXPECT_FLOAT_EQ(output.channel(1)[3], -0.008f);
    // Speed 0.5 from 0: samples 0, halfway, 1, halfway.
    Cache::resampleAudio(output, Cache::computeSourcePosition(0, 8, 8, 0.0, 0.5), 8, 8, source.fetch());
    // Output 1 lies halfway between 0.001 and 0.002; output 2 is sample 1 itself.
    EXPECT_FLOAT_EQ(output.channel(0)[1], 0.0015f);
    EXPECT_FLOAT_EQ(output.channel(0)[2], 0.002f);
}
