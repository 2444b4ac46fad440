/*
 * Maps an output position to a source position, then fills a stereo buffer by stepping a cursor
 * through fetched one-second blocks. computeSourcePosition works in units of 1/outputRate of a
 * source sample, so block, sample and phase all come from one integer by division. resampleAudio
 * clears the output and picks copy, interpolation or averaging by comparing the effective rate
 * with the output rate. For a negative speed it reverses only the produced samples, so any silent
 * tail stays at the end.
 */
#include "cache/AudioResample.h"

#include "media/AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace Cache {

namespace {

// Reads the source sample by sample across its one-second blocks. A block with
// fewer samples than the rate ends the source after its last sample.
class SourceCursor {
public:
    SourceCursor(const SourceBlockFetch& fetch, int32_t sourceRate, int64_t block, int64_t sample)
        : fetch_(fetch), rate_(sourceRate), blockNumber_(block), sample_(sample), block_(fetch(block))
    {
    }

    // Invalid once the fetch gave no block or the sample runs past the block's count.
    bool valid() const { return block_ && sample_ >= 0 && sample_ < int64_t(block_->sampleCount); }
    float left() const { return block_->channel(0)[sample_]; }
    float right() const { return block_->channel(1)[sample_]; }

    void advance()
    {
        // The next block is fetched only on reaching the rate, so a short block turns invalid past
        // its end instead of moving on.
        if (++sample_ == rate_) {
            sample_ = 0;
            block_ = fetch_(++blockNumber_);
        }
    }

private:
    // Held by reference, so the cursor must not outlive the fetch it was given.
    const SourceBlockFetch& fetch_;
    int64_t rate_;
    int64_t blockNumber_;
    int64_t sample_;
    std::shared_ptr<const Media::AudioBuffer> block_;
};

// Each returns how many output samples it produced before the source ended.
uint32_t copySamples(SourceCursor& source, float* left, float* right, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j) {
        if (!source.valid()) {
            return j;
        }
        left[j] = source.left();
        right[j] = source.right();
        source.advance();
    }
    return count;
}

uint32_t interpolateSamples(SourceCursor& source, float* left, float* right, uint32_t count, int64_t outputRate,
                            int64_t effectiveRate, int64_t phase)
{
    // Two source samples are needed before any output; with fewer, this produces nothing.
    if (!source.valid()) {
        return 0;
    }
    float prevLeft = source.left();
    float prevRight = source.right();
    source.advance();
    if (!source.valid()) {
        return 0;
    }
    float nextLeft = source.left();
    float nextRight = source.right();
    // weight/outputRate is prev's share of each output. For example, with outputRate 48000,
    // effectiveRate 24000 and phase 0, t is 1, then 0.5; then weight reaches 0, the pair moves on,
    // and t is 1 again.
    int64_t weight = outputRate - phase;
    const auto rate = float(outputRate);
    for (uint32_t j = 0; j < count; ++j) {
        const float t = float(weight) / rate;
        left[j] = (prevLeft - nextLeft) * t + nextLeft;
        right[j] = (prevRight - nextRight) * t + nextRight;
        weight -= effectiveRate;
        if (weight < 1) {
            weight += outputRate;
            prevLeft = nextLeft;
            prevRight = nextRight;
            source.advance();
            if (!source.valid()) {
                return j + 1;
            }
            nextLeft = source.left();
            nextRight = source.right();
        }
    }
    return count;
}

uint32_t averageSamples(SourceCursor& source, float* left, float* right, uint32_t count, int64_t outputRate,
                        int64_t effectiveRate, int64_t phase)
{
    // A source sample spans outputRate units, an output sample effectiveRate
    // units.
    int64_t unitsLeft = outputRate - phase;
    const auto span = float(effectiveRate);
    for (uint32_t j = 0; j < count; ++j) {
        // Each output sample takes effectiveRate units. For example, outputRate 48000,
        // effectiveRate 96000 and phase 0 take half of s0 and half of s1, their average.
        int64_t need = effectiveRate;
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        while (need > 0) {
            if (!source.valid()) {
                // A source that ends partway through an output sample leaves that sample at the
                // cleared silence.
                return j;
            }
            const int64_t m = std::min(need, unitsLeft);
            // A whole span taken from one sample adds it unscaled, the same as a share of 1.
            if (m == effectiveRate) {
                sumLeft += source.left();
                sumRight += source.right();
            } else {
                const float share = float(m) / span;
                sumLeft += source.left() * share;
                sumRight += source.right() * share;
            }
            need -= m;
            if (unitsLeft > m) {
                unitsLeft -= m;
            } else {
                unitsLeft = outputRate;
                source.advance();
            }
        }
        left[j] = sumLeft;
        right[j] = sumRight;
    }
    return count;
}

} // namespace

SourcePosition computeSourcePosition(int64_t firstSample, int32_t outputRate, int32_t sourceRate, double offset,
                                     double speed)
{
    SourcePosition position;
    position.reverse = speed < 0.0;
    // Exactly 1 keeps the source rate without a round trip through double.
    if (speed == 1.0) {
        position.effectiveRate = sourceRate;
    } else {
        // Only the magnitude is used: a negative speed reads the same span forwards, and
        // resampleAudio flips it afterwards.
        const double scaled = std::abs(double(sourceRate) * speed);
        // A speed that is not a number or too large for a rate reads silence.
        position.effectiveRate = scaled < 2147483647.0 ? std::llround(scaled) : 0;
    }
    if (outputRate <= 0 || sourceRate <= 0) {
        position.effectiveRate = 0;
        return position;
    }
    // Positions far beyond any source read silence instead of overflowing.
    int64_t a = 0;
    if (__builtin_mul_overflow(firstSample, position.effectiveRate, &a)) {
        position.effectiveRate = 0;
        a = 0;
    }
    if (offset != 0.0) {
        // Whole source samples: a start a hair before a sample must not read the one before it.
        const double samples = double(sourceRate) * offset;
        // Rounding to whole source samples before scaling gives the offset a phase of 0; the bound
        // keeps the product within int64.
        const int64_t h = std::abs(samples) < 9.0e18 / double(outputRate) ? std::llround(samples) * outputRate : 0;
        int64_t sum = 0;
        if (__builtin_add_overflow(a, h, &sum)) {
            position.effectiveRate = 0;
            sum = 0;
        }
        // A start before the source, from a negative offset, clamps to its beginning.
        a = sum < 1 ? 0 : sum;
    }
    // This also clamps a negative first sample.
    a = std::max<int64_t>(a, 0);
    // Example: outputRate 48000, sourceRate 44100, speed 1, firstSample 48000 and offset 0.5 give
    // a = 2116800000 + 1058400000 = 3175200000, which is 66150 source samples: block 1, sample
    // 22050, phase 0.
    position.block = (a / outputRate) / sourceRate;
    position.sample = (a / outputRate) % sourceRate;
    position.phase = a % outputRate;
    return position;
}

void resampleAudio(Media::AudioBuffer& output, const SourcePosition& position, int32_t outputRate, int32_t sourceRate,
                   const SourceBlockFetch& fetch)
{
    const uint32_t count = output.sampleCount;
    output.clear();
    // Silence for a zero effective rate, which also marks each overflow above, or for an empty
    // output.
    if (position.effectiveRate == 0 || count == 0) {
        return;
    }
    float* left = output.channel(0);
    float* right = output.channel(1);
    SourceCursor source(fetch, sourceRate, position.block, position.sample);
    uint32_t produced = 0;
    if (position.effectiveRate == outputRate) {
        produced = copySamples(source, left, right, count);
    } else if (position.effectiveRate < outputRate) {
        produced = interpolateSamples(source, left, right, count, outputRate, position.effectiveRate, position.phase);
    } else {
        produced = averageSamples(source, left, right, count, outputRate, position.effectiveRate, position.phase);
    }
    if (position.reverse) {
        std::reverse(left, left + produced);
        std::reverse(right, right + produced);
    }
}

} // namespace Cache
