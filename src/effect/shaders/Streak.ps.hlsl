// グロー: one streak, the light sampled forward and backward along the step with weights that
// ease out toward the streak's ends.
#include "TexelLoad.hlsli"

cbuffer constant0 : register(b0)
{
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
};

float ease(float t)
{
    t = saturate(t);
    return t * t * (3 - 2 * t);
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float n = sampleNum;
    float4 sum = 0;
    float weights = 0;
    for (int i = 0; i < sampleNum; ++i) {
        float w = ease((n - i) / n);
        sum += loadTexel(int2(q + i * step)) * w;
        weights += w;
        if (i > 0) {
            sum += loadTexel(int2(q - i * step * stepRatio)) * w;
            weights += w;
        }
    }
    return sum / weights;
}
