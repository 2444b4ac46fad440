// 放射ブラー in passes of growing step: each pixel averages the previous pass's picture at the
// scales 1, ratio, ratio², ... about the centre, each point weighted by its scale. The passes take
// four points, the last two; a fixed count lets the software driver unroll the loop, which it
// runs far slower with a count from the constants.
// entry: taps4
// entry: taps2
// entry: taps2Outside
#include "TexelLoad.hlsli"
SamplerState sampler0 : register(s0);

cbuffer Constant : register(b0)
{
    float2 center;
    // This canvas's and the source's top-left corners in the picture's texel coordinates.
    float2 offset;
    float2 sourceOffset;
    float2 sourceScale;
    float ratio;
    float weight;
};

float4 radialStep(float2 position, const int taps)
{
    float2 p = position + offset;
    // Scale 1 is the pixel's own texel: the canvases' corners lie on whole texels.
    float4 sum = loadTexel(int2(floor(p - sourceOffset)));
    float scale = 1;
    [unroll] for (int i = 1; i < taps; ++i) {
        scale *= ratio;
        float2 q = center + (p - center) * scale - sourceOffset;
        sum += texture0.SampleLevel(sampler0, q * sourceScale, 0) * scale;
    }
    return sum * weight;
}

float4 taps4(float4 position : SV_Position) : SV_Target
{
    return radialStep(position.xy, 4);
}

float4 taps2(float4 position : SV_Position) : SV_Target
{
    return radialStep(position.xy, 2);
}

// The two-point pass where the pixel's own texel lies outside the source: only the scaled point
// reads anything (most of a canvas grown four times over).
float4 taps2Outside(float4 position : SV_Position) : SV_Target
{
    float2 q = center + (position.xy + offset - center) * ratio - sourceOffset;
    return texture0.SampleLevel(sampler0, q * sourceScale, 0) * (ratio * weight);
}
