/*
 * Deterministic random numbers from a seed and an index: the constructor hashes both into a 64-bit
 * state, and each step scrambles that state again.
 */
#include "effect/HashRandom.h"

namespace Effect {

namespace {

constexpr uint64_t seedFactor = 135829u;
constexpr uint64_t indexFactor = 97553u;
constexpr uint64_t stepFactor = 97555u;

} // namespace

HashRandom::HashRandom(int32_t seed, int32_t index)
{
    // Sign-extended into wrapping unsigned arithmetic, so every build draws the same values.
    const auto s = static_cast<uint64_t>(static_cast<int64_t>(seed));
    const auto n = static_cast<uint64_t>(static_cast<int64_t>(index));
    // Both inputs are added back between the shift-xor rounds, so neither is lost in the mixing.
    uint64_t u = s * seedFactor + n * indexFactor;
    u = ((u << 17) ^ u ^ 0x137bd137bd137bd1ull) + s;
    u = ((u >> 19) ^ u ^ 0x37bd137bd137bd13ull) + n;
    u = ((u << 41) ^ u ^ 0x7bd137bd137bd137ull) + s;
    u = ((u >> 47) ^ u ^ 0xbd137bd137bd137bull) + n;
    state_ = u;
}

void HashRandom::step()
{
    // The next state depends only on the current one, so generators built from the same seed and
    // index yield the same sequence.
    uint64_t u = state_ * stepFactor - (state_ / seedFactor) * seedFactor;
    u = (u << 17) ^ u ^ 0x137bd137bd137bd1ull;
    u = (u >> 19) ^ u ^ 0x37bd137bd137bd13ull;
    u = (u << 41) ^ u ^ 0x7bd137bd137bd137ull;
    u = (u >> 47) ^ u ^ 0xbd137bd137bd137bull;
    state_ = u;
}

float HashRandom::draw()
{
    step();
    // 2^32 + 1: the top value 2^32 draws exactly 1.
    return static_cast<float>(state_ % 4294967297ull) * 2.3283064e-10f;
}

} // namespace Effect
