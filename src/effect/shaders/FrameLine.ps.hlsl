// 枠線: e is how far the pixel lies inside the frame's rounded outer edge; the line covers
// 0 <= e < len and fades into the picture over the next pixel.
// entry: frame
// entry: patternFrame
#include "TexelLoad.hlsli"
Texture2D pattern : register(t1);

cbuffer constant0 : register(b0)
{
    float4 color;
    float2 center;
    float2 offset;
    float2 dist;
    float radius;
    float len;
};

float inside(float2 p)
{
    float2 d = dist - abs(p - center);
    float m = min(d.x, d.y);
    float2 c = d - radius;
    return c.x < 0 && c.y < 0 ? min(radius - length(c), m) : m;
}

float4 framed(float4 position, float4 stroke)
{
    float e = inside(position.xy);
    if (e < 0) {
        return float4(0, 0, 0, 0);
    }
    if (e < len) {
        return stroke * min(e, 1);
    }
    float t = min(e - len, 1);
    // Floored: a gap pixel left of the picture must not read its first column.
    return loadTexel(int2(floor(position.xy + offset))) * t + stroke * min(len, 1) * (1 - t);
}

float4 frame(float4 position : SV_Position) : SV_Target
{
    return framed(position, color);
}

float4 patternFrame(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    pattern.GetDimensions(w, h);
    return framed(position, pattern.Load(int3(uint2(position.xy) % uint2(w, h), 0)));
}
