// 放射ブラー in passes of growing step: each pixel averages the previous pass's picture at the
// scales 1, ratio, ratio², ... about the centre, each point weighted by its scale.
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
    int taps;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + offset;
    // Scale 1 is the pixel's own texel: the canvases' corners lie on whole texels.
    float4 sum = loadTexel(int2(floor(p - sourceOffset)));
    float scale = 1;
    for (int i = 1; i < taps; ++i) {
        scale *= ratio;
        float2 q = center + (p - center) * scale - sourceOffset;
        sum += texture0.SampleLevel(sampler0, q * sourceScale, 0) * scale;
    }
    return sum * weight;
}
