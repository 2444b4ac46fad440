// 加工: sharpen, noise reduction, deinterlace and the mosaic's block expansion.
// entry: unsharp
// entry: noiseReduction
// entry: deinterlace
// entry: mosaic
#include "TexelLoad.hlsli"
Texture2D blurBuffer : register(t1);

// The shared 16 constant bytes: {level} for unsharp, {range (int), level, limit} for the noise
// reduction, {type (int)} for the deinterlace, {offset (float2), length} for the mosaic.
cbuffer constant0 : register(b0)
{
    float4 raw;
};

float4 unsharp(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 c = texture0.Load(int3(p, 0));
    float4 b = blurBuffer.Load(int3(p, 0));
    return float4(clamp(c.rgb + (c.rgb - b.rgb) * raw.x, 0, c.a), c.a);
}

// A difference counts fully up to limit and fades out at twice the limit, so edges stay.
float4 noiseReduction(float4 position : SV_Position) : SV_Target
{
    int range = asint(raw.x);
    float level = raw.y;
    float limit = raw.z;
    int2 p = int2(position.xy);
    float4 c = texture0.Load(int3(p, 0));
    if (c.a < 0.001) {
        return c;
    }
    float3 sum = 0;
    for (int j = -range; j <= range; ++j) {
        for (int i = -range; i <= range; ++i) {
            float4 n = loadTexel(p + int2(i, j));
            float3 d = n.rgb - c.rgb;
            float3 t = max(0, abs(d) - max(0, 2 * (abs(d) - limit)));
            t = min(t, min(c.a, n.a));
            sum += sign(d) * t;
        }
    }
    return float4(c.rgb + sum * level, c.a);
}

// Type 2 blends each row with both neighbours; types 0 and 1 rebuild the rows whose parity
// differs from the type.
float4 deinterlace(float4 position : SV_Position) : SV_Target
{
    int type = asint(raw.x);
    int2 p = int2(position.xy);
    float4 above = texture0.Load(int3(clampTexel(p - int2(0, 1)), 0));
    float4 below = texture0.Load(int3(clampTexel(p + int2(0, 1)), 0));
    float4 c = texture0.Load(int3(p, 0));
    if (type == 2) {
        return (2 * c + above + below) * 0.25;
    }
    if ((p.y & 1) != type) {
        return (above + below) * 0.5;
    }
    return c;
}

// texture0 holds one texel per block.
float4 mosaic(float4 position : SV_Position) : SV_Target
{
    int2 block = int2(floor((position.xy + raw.xy) / raw.z));
    return texture0.Load(int3(block, 0));
}
