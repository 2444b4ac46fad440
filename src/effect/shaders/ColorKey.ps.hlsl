// カラーキー: the mask (alpha 0 near the key colour in Y, U and V, else 1; red holds 1 - mask
// for the window sums), and the mask eroded by its window mean, which the filter takes from the
// box passes of the hole channel.
// entry: keyMask
// entry: keyBoundary
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);

cbuffer constant0 : register(b0)
{
    float3 key;
    int range;
    float3 len;
    float divie;
};

#include "ColorSpace.hlsli"

float4 keyMask(float4 position : SV_Position) : SV_Target
{
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001) {
        return float4(1, 0, 0, 0);
    }
    float3 d = abs(toYuv(p.rgb / p.a) - key);
    float m = any(d >= len) ? 1 : 0;
    return float4(1 - m, 0, 0, m);
}

// texture0: the mask; texture1: the mean of its hole channel over the window, texels outside the
// picture counted as 0. The window's mask sum is its texels inside the picture less the holes:
// the holes are few where the result is not 0, so the half-float means keep their precision.
float4 keyBoundary(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float d = texture0.Load(int3(p, 0)).a;
    if (d < 0.001) {
        return float4(0, 0, 0, 0);
    }
    uint w, h;
    texture0.GetDimensions(w, h);
    int2 low = max(p - range, int2(0, 0));
    int2 high = min(p + range, int2(int(w) - 1, int(h) - 1));
    int2 inside = high - low + 1;
    float sum = float(inside.x * inside.y) - texture1.Load(int3(p, 0)).r / divie;
    return float4(0, 0, 0, max(0, 1 + range * (d * divie * sum - 1)));
}
