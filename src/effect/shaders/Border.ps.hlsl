// 縁取り: the alpha around each pixel summed with a radial weight and eased into the outline's
// cover; the colour or a tiled pattern fills it.
// entry: outline
// entry: outlineScaled
// entry: patternOutline
// entry: patternOutlineScaled
// entry: outlineSpectral
// entry: patternOutlineSpectral
// entry: outlinePhased
// entry: patternOutlinePhased
#include "TexelLoad.hlsli"
Texture2D pattern : register(t1);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float4 color;
    float2 offset;
    float2 step;
    float2 ratio;
    int range;
    float inverseRange;
    float limit;
    // The convolved sums: rows of the top half in x, of the bottom half (from split on) in y.
    int split;
    int gridRows;
    // The phase sums: a plane's width; step holds the phases across and down, ratio and offset
    // the texel position of a pixel (x·ratio + offset).
    int gridColumns;
};

// Texel by texel over the square window; taps past the circle weigh nothing and are skipped.
float directSum(float4 position)
{
    int2 q = int2(position.xy) + int2(offset);
    float sum = 0;
    for (int dy = -range; dy <= range; ++dy) {
        for (int dx = -range; dx <= range; ++dx) {
            float weight = 1 - min((sqrt(float(dx * dx + dy * dy)) - 1) * inverseRange, 1);
            if (weight > 0) {
                sum += loadTexel(q + int2(dx, dy)).a * weight;
            }
        }
    }
    return sum;
}

// The window walked in normalised steps through the bilinear sampler.
float scaledSum(float4 position)
{
    float2 q = position.xy * ratio + offset;
    float sum = 0;
    for (int j = 0; j <= 2 * range; ++j) {
        for (int i = 0; i <= 2 * range; ++i) {
            float2 d = float2(i - range, j - range);
            float weight = 1 - min((length(d) - 0.5) * inverseRange, 1);
            if (weight > 0) {
                sum += texture0.SampleLevel(sampler0, q + float2(i, j) * step, 0).a * weight;
            }
        }
    }
    return sum;
}

// The two halves' sums overlap by 2·range rows; past the grid each half's sum is zero.
float spectralSum(float4 position)
{
    int2 p = int2(position.xy);
    float sum = p.y < gridRows ? texture0.Load(int3(p, 0)).x : 0;
    int below = p.y - split;
    if (below >= 0 && below < gridRows) {
        sum += texture0.Load(int3(p.x, below, 0)).y;
    }
    return sum;
}

// One plane's sum at texel n of the read picture; past the plane the sum is zero.
float planeSum(int2 plane, int2 n)
{
    int2 p = n + range;
    if (p.x < 0 || p.x >= gridColumns) {
        return 0;
    }
    int2 corner = plane * int2(gridColumns, gridRows);
    float sum = p.y >= 0 && p.y < gridRows ? texture0.Load(int3(corner + p, 0)).x : 0;
    int below = p.y - split;
    if (below >= 0 && below < gridRows) {
        sum += texture0.Load(int3(corner + int2(p.x, below), 0)).y;
    }
    return sum;
}

// The walk's sum from the plane of the pixel's phase, or blended between the two nearest phases
// on each axis when the planes are fewer than the phases.
float phasedSum(float4 position)
{
    int2 phases = int2(step);
    float2 u = (floor(position.xy) * ratio + offset) * float2(phases);
    float2 whole = floor(u);
    float2 f = u - whole;
    int2 q = int2(whole);
    int2 k = (q % phases + phases) % phases;
    int2 n = (q - k) / phases;
    int2 nextK = k + 1;
    int2 nextN = n;
    if (nextK.x == phases.x) {
        nextK.x = 0;
        nextN.x += 1;
    }
    if (nextK.y == phases.y) {
        nextK.y = 0;
        nextN.y += 1;
    }
    float top = lerp(planeSum(k, n), planeSum(int2(nextK.x, k.y), int2(nextN.x, n.y)), f.x);
    float bottom = lerp(planeSum(int2(k.x, nextK.y), int2(n.x, nextN.y)), planeSum(nextK, nextN), f.x);
    return lerp(top, bottom, f.y);
}

float cover(float sum)
{
    float t = saturate(sum / limit);
    return t * t * (3 - 2 * t);
}

float4 tile(float4 position)
{
    uint w, h;
    pattern.GetDimensions(w, h);
    return pattern.Load(int3(uint2(position.xy) % uint2(w, h), 0));
}

float4 outline(float4 position : SV_Position) : SV_Target
{
    return color * cover(directSum(position));
}

float4 outlineScaled(float4 position : SV_Position) : SV_Target
{
    return color * cover(scaledSum(position));
}

float4 patternOutline(float4 position : SV_Position) : SV_Target
{
    return tile(position) * cover(directSum(position));
}

float4 patternOutlineScaled(float4 position : SV_Position) : SV_Target
{
    return tile(position) * cover(scaledSum(position));
}

float4 outlineSpectral(float4 position : SV_Position) : SV_Target
{
    return color * cover(spectralSum(position));
}

float4 patternOutlineSpectral(float4 position : SV_Position) : SV_Target
{
    return tile(position) * cover(spectralSum(position));
}

float4 outlinePhased(float4 position : SV_Position) : SV_Target
{
    return color * cover(phasedSum(position));
}

float4 patternOutlinePhased(float4 position : SV_Position) : SV_Target
{
    return tile(position) * cover(phasedSum(position));
}
