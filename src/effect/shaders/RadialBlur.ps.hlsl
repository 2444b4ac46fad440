// 放射ブラー: each pixel averages the picture along the line from itself toward the centre.
#include "TexelLoad.hlsli"

cbuffer Constant : register(b0)
{
    int sampleNum;
    float sampleStep;
    float2 center;
    float2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + offset;
    float2 d = (center - p) * sampleStep;
    float4 sum = 0;
    for (int i = 0; i < sampleNum; ++i) {
        sum += loadTexel(int2(p + d * i));
    }
    return sum / sampleNum;
}
