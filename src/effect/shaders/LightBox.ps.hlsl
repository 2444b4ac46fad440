// ライト: window sums along one axis. The outer passes read the 2·range + 1 texels ending at the
// pixel (their targets are 2·range larger), the inner ones the window centred on it; the
// vertical ones keep only the alpha (or its complement) in the light's colour.
// entry: outerHorizontal
// entry: outerVertical
// entry: innerHorizontal
// entry: innerVertical
// entry: backlightVertical
// entry: backlightTint
#include "TexelLoad.hlsli"

cbuffer constant0 : register(b0)
{
    float4 color;
    int range;
    float divive;
};

float4 outerHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 sum = 0;
    for (int i = -2 * range; i <= 0; ++i) {
        sum += loadTexel(p + int2(i, 0));
    }
    return sum * divive;
}

float4 outerVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0;
    for (int i = -2 * range; i <= 0; ++i) {
        sum += loadTexel(p + int2(0, i)).a;
    }
    return color * divive * sum;
}

float4 innerHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 sum = 0;
    for (int i = -range; i <= range; ++i) {
        sum += loadTexel(p + int2(i, 0));
    }
    return sum * divive;
}

float4 innerVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0;
    for (int i = -range; i <= range; ++i) {
        sum += loadTexel(p + int2(0, i)).a;
    }
    return color * divive * sum;
}

float4 backlightVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0;
    for (int i = -range; i <= range; ++i) {
        sum += 1 - loadTexel(p + int2(0, i)).a;
    }
    return color * divive * sum;
}

float4 backlightTint(float4 position : SV_Position) : SV_Target
{
    return color * (1 - texture0.Load(int3(position.xy, 0)).a);
}
