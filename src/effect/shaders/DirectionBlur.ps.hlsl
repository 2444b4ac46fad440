// 方向ブラー: each pixel averages the picture forward and backward along one direction with a
// parabolic falloff.
#include "TexelLoad.hlsli"

cbuffer Constant : register(b0)
{
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float n2 = float(sampleNum) * float(sampleNum);
    float4 sum = loadTexel(int2(q));
    float weights = 1;
    for (int i = 1; i < sampleNum; ++i) {
        float w = 1 - float(i * i) / n2;
        sum += (loadTexel(int2(q + step * i)) + loadTexel(int2(q - step * (i * stepRatio)))) * w;
        weights += 2 * w;
    }
    return sum / weights;
}
