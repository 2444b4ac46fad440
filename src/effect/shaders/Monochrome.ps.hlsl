// 単色化: the premultiplied YUV moved towards the colour's YUV scaled by alpha, per component.
Texture2D texture0 : register(t0);

cbuffer constant0 : register(b0)
{
    float4 level;
    float3 yuv;
};

#include "ColorSpace.hlsli"

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 p = texture0.Load(int3(position.xy, 0));
    float3 own = toYuv(p.rgb);
    return float4(fromYuv(own + level.xyz * (yuv * p.a - own)), p.a);
}
