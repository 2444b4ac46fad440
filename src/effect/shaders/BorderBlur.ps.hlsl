// 境界ぼかし: a fade toward the image's edges, or a fade of the object's outline through a box
// blur of its alpha.
// entry: edgeFade
// entry: outlineMask
// entry: alphaBoxHorizontal
// entry: alphaBoxVertical
#include "TexelLoad.hlsli"
Texture2D mask : register(t1);

// The shared 16 constant bytes: the ranges and 1 / (2·range + 1) per axis.
cbuffer constant0 : register(b0)
{
    int2 range;
    float2 divive;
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

float4 alphaBoxHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0;
    for (int i = -range.x; i <= range.x; ++i) {
        sum += loadTexel(p + int2(i, 0)).a;
    }
    return float4(0, 0, 0, sum * divive.x);
}

float4 alphaBoxVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0;
    for (int i = -range.y; i <= range.y; ++i) {
        sum += loadTexel(p + int2(0, i)).a;
    }
    return float4(0, 0, 0, sum * divive.y);
}
