#pragma once

#include <cstdint>

namespace Effect {

// The deterministic generator behind every random value that changes a picture: a 64-bit hash of
// a seed and an index, then a fixed sequence. Recomputed wherever it is needed, so the preview,
// playback and export of a frame agree on every run and every thread.
class HashRandom {
public:
    HashRandom(int32_t seed, int32_t index);

    void step();
    // A value in [0, 1]; steps first, so successive draws continue the sequence.
    float draw();
    uint64_t state() const { return state_; }

private:
    uint64_t state_;
};

} // namespace Effect
