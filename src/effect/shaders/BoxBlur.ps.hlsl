// The pixel passes of the shared box blur, one per mode and axis.
// entry: expandHorizontal
// entry: expandVertical
// entry: transparentHorizontal
// entry: transparentVertical
// entry: clampHorizontal
// entry: clampVertical
#include "BoxBlur.hlsli"

float4 windowSum(int2 first, int2 step, bool clamped)
{
    float4 sum = 0;
    for (int i = 0; i <= 2 * range; ++i) {
        int2 p = first + step * i;
        sum += clamped ? texture0.Load(int3(clampTexel(p), 0)) : loadTexel(p);
    }
    return sum * divide;
}

float4 expandHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(2 * range, 0), int2(1, 0), false);
}

float4 expandVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(0, 2 * range), int2(0, 1), false);
}

float4 transparentHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(range, 0), int2(1, 0), false);
}

float4 transparentVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(0, range), int2(0, 1), false);
}

float4 clampHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(range, 0), int2(1, 0), true);
}

float4 clampVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return windowSum(p - int2(0, range), int2(0, 1), true);
}
