// レンズブラー: every pixel gathers the picture under a figure's kernel, weighted by the mask's
// alpha. The direct shaders load texels (transparent or clamped outside); the scaled one reads a
// shrunk picture through the sampler for kernels too wide to gather texel by texel.
// entry: gather
// entry: gatherClamped
// entry: gatherScaled
#include "TexelLoad.hlsli"
Texture2D mask : register(t1);
SamplerState sampler0 : register(s0);

cbuffer Constant : register(b0)
{
    float2 offset;
    float2 step;
    float2 ratio;
    int sampleNum;
};

float4 gatherTexels(float2 position, bool clamped)
{
    float2 q = position + offset;
    float4 sum = 0;
    float weights = 0;
    for (int j = 0; j < sampleNum; ++j) {
        for (int i = 0; i < sampleNum; ++i) {
            float weight = mask.Load(int3(i, j, 0)).a;
            int2 p = int2(q.x + i, q.y - 1 - j);
            sum += (clamped ? texture0.Load(int3(clampTexel(p), 0)) : loadTexel(p)) * weight;
            weights += weight;
        }
    }
    return weights > 0 ? sum / weights : float4(0, 0, 0, 0);
}

float4 gather(float4 position : SV_Position) : SV_Target
{
    return gatherTexels(position.xy, false);
}

float4 gatherClamped(float4 position : SV_Position) : SV_Target
{
    return gatherTexels(position.xy, true);
}

float4 gatherScaled(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy * ratio + offset;
    float4 sum = 0;
    float weights = 0;
    for (int j = 0; j < sampleNum; ++j) {
        for (int i = 0; i < sampleNum; ++i) {
            float weight = mask.Load(int3(i, j, 0)).a;
            float2 uv = float2(q.x + i * step.x, q.y - (j + 1) * step.y);
            sum += texture0.SampleLevel(sampler0, uv, 0) * weight;
            weights += weight;
        }
    }
    return weights > 0 ? sum / weights : float4(0, 0, 0, 0);
}
