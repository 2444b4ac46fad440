/*
 * Builds the noise texture lazily: get runs the stored generator once under a lock and uploads the
 * 256 x 256 floats as an R32_FLOAT texture. Two generators are offered, a shuffled ramp and a
 * blurred random field; each starts its own generator from the same seed, so both give the same
 * values on every run.
 */
#include "resource/NoiseTexture.h"

#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Resource {

namespace {

// 65536 values, one per texel.
constexpr size_t valueCount = NoiseTexture::size * NoiseTexture::size;

// The shared pseudo-random step; the same sequence every run.
class NoiseGenerator {
public:
    uint64_t next()
    {
        uint64_t t = x_ * 97555u - (x_ / 135829u) * 135829u;
        t = t ^ (t << 17) ^ 0x137bd137bd137bd1ull;
        t = t ^ (t >> 19) ^ 0x37bd137bd137bd13ull;
        t = t ^ (t << 41) ^ 0x7bd137bd137bd137ull;
        t = t ^ (t >> 47) ^ 0xbd137bd137bd137bull;
        x_ = t;
        return t;
    }

private:
    // A fixed seed, so each new generator repeats the same sequence.
    uint64_t x_ = 0xe6664c4f32c445c6ull;
};

// Copies the values one 256-float row at a time into the image, then makes the texture from it.
std::shared_ptr<Media::ResourceBuffer> upload(const std::vector<float>& values)
{
    constexpr uint32_t width = NoiseTexture::size;
    Media::ImageBuffer image(DXGI_FORMAT_R32_FLOAT);
    image.allocate(width, width, width * sizeof(float));
    for (uint32_t y = 0; y < width; ++y) {
        std::memcpy(image.row(y), values.data() + size_t(y) * width, width * sizeof(float));
    }
    auto texture = std::make_shared<Media::ResourceBuffer>();
    texture->createFromImageBuffer(image);
    return texture;
}

} // namespace

NoiseTexture::NoiseTexture(std::function<std::vector<float>()> generator) : generator_(std::move(generator)) {}

NoiseTexture::~NoiseTexture() = default;

std::shared_ptr<Media::ResourceBuffer> NoiseTexture::get()
{
    // The lock is held through the build, so concurrent callers wait and share one texture; if the
    // generator or upload throws, texture_ stays null.
    std::lock_guard guard(lock_);
    if (!texture_) {
        texture_ = upload(generator_());
    }
    return texture_;
}

std::vector<float> NoiseTexture::makePermutationValues()
{
    std::vector<float> values(valueCount);
    for (size_t k = 0; k < valueCount; ++k) {
        // The ramp runs from 0 to 65535 / 65535 = 1.0, one value per texel.
        values[k] = static_cast<float>(static_cast<double>(k) / 65535.0);
    }
    NoiseGenerator generator;
    for (size_t i = 0; i < valueCount; ++i) {
        for (int turn = 0; turn < 4; ++turn) {
            // Four swaps for each position; masking keeps each random index within 0 ... 65535.
            std::swap(values[i], values[generator.next() & 0xFFFF]);
        }
    }
    return values;
}

std::vector<float> NoiseTexture::makeSmoothNoiseValues()
{
    constexpr int n = size;
    std::vector<float> random(valueCount);
    NoiseGenerator generator;
    for (float& value : random) {
        // The remainder lies in 0 ... 2^32, so each value lies in 0 ... 1 with both ends included.
        const uint64_t remainder = generator.next() % ((uint64_t(1) << 32) + 1);
        value = static_cast<float>(remainder) * (1.0f / 4294967296.0f);
    }
    // Indices wrap at the edges, e.g. row -1 reads row 255.
    const auto at = [&](int row, int column) { return random[size_t((row + n) % n) * n + size_t((column + n) % n)]; };
    std::vector<float> blurred(valueCount);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // The kernel weights sum to 16 (4, four 2s and four 1s); the scale is removed by the
            // normalisation below.
            blurred[size_t(r) * n + size_t(c)] =
                4.0f * at(r, c) + 2.0f * (at(r, c - 1) + at(r, c + 1) + at(r - 1, c) + at(r + 1, c)) +
                at(r - 1, c - 1) + at(r - 1, c + 1) + at(r + 1, c - 1) + at(r + 1, c + 1);
        }
    }
    const auto [low, high] = std::minmax_element(blurred.begin(), blurred.end());
    const float minimum = *low;
    const float range = *high - minimum;
    for (float& value : blurred) {
        // Maps min to -0.5 and max to 0.5, e.g. with min 2 and max 14 a value of 8 becomes 0; a
        // flat field becomes all 0.
        value = range > 0.0f ? (value - minimum) / range - 0.5f : 0.0f;
    }
    return blurred;
}

} // namespace Resource
