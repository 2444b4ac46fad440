#pragma once

#include <cstdint>

namespace Media {

// One light of a frame, as the camera light effects append it and the light pass reads it from
// its constant block: 0 ambient, 1 directional, 2 directional casting shadows.
struct LightRecord {
    int32_t type;
    float direction[3];
    float color[3];
    float residual;
    float shadowRange[2];
    float reserved[2];
};
static_assert(sizeof(LightRecord) == 48);

} // namespace Media
