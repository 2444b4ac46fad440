#pragma once

#include <cstdint>

namespace Media {

// What a light is; the numbers are what the light pass reads from its constant block.
enum LightType : int32_t { LightAmbient = 0, LightDirectional = 1, LightDirectionalShadow = 2 };

// One light of a frame, as the camera light effects append it and the light pass reads it from
// its constant block.
struct LightRecord {
    int32_t type; // a LightType
    float direction[3];
    float color[3];
    float residual;
    float shadowRange[2];
    float reserved[2];
};
static_assert(sizeof(LightRecord) == 48);

} // namespace Media
