#pragma once

#include "media/LightRecord.h"

#include <cstdint>

namespace Resource {

// Constant blocks of the 3D object passes, laid out as the shaders declare them.

// "Constant" of the object vertex and pixel shaders, slot 0 of both stages.
struct ObjectConstants {
    // Transpose of world x view-projection.
    float projection[4][4];
    float alpha;
    int32_t blend;
    float reserved0[2];
    // Inverse of the world matrix (lit draws only).
    float normalWorld[4][4];
    // Gloss (lit draws only).
    float shine;
    float reserved1[3];
};
static_assert(sizeof(ObjectConstants) == 160);

// The light-view block of the shadow vertex shaders, vertex slot 1.
struct LightViewConstants {
    // Transpose of world x the light's shadow matrix.
    float lightProjection[4][4];
};
static_assert(sizeof(LightViewConstants) == 64);

using LightRecord = Media::LightRecord;

// The block of the light pixel shader, made for each lighting pass.
struct LightConstants {
    // Per shadow-casting light: transpose of P x the light's shadow matrix x diag(1, -1, 1, 1).
    float projection[8][4][4];
    LightRecord source[8];
    int32_t lightNum;
    float ambient[3];
};
static_assert(sizeof(LightConstants) == 912);

} // namespace Resource
