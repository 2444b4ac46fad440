// 境界ぼかし: a fade toward the image's edges, or a fade of the object's outline through a box
// blur of its alpha (the blur is the shared box passes').
// entry: edgeFade
// entry: outlineMask
#include "TexelLoad.hlsli"
Texture2D mask : register(t1);

// The shared 16 constant bytes: the ranges per axis.
cbuffer constant0 : register(b0)
{
    int2 range;
    int2 unused;
};

float smoothStep01(float t)
{
    t = saturate(t);
    return t * t * (3 - 2 * t);
}

// A range of 0 leaves its axis untouched.
float4 edgeFade(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    texture0.GetDimensions(w, h);
    float2 size = float2(w, h);
    float2 distance = min(position.xy, size - position.xy);
    float2 fade = 0;
    if (range.x > 0) {
        fade.x = 1 - smoothStep01(distance.x / range.x);
    }
    if (range.y > 0) {
        fade.y = 1 - smoothStep01(distance.y / range.y);
    }
    return texture0.Load(int3(position.xy, 0)) * max(0, 1 - length(fade));
}

float4 outlineMask(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    float a = mask.Load(int3(position.xy, 0)).a;
    return c * saturate(2 * a * c.a - 1);
}
