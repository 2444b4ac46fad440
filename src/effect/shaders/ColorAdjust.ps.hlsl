// 色調補正: hue turned and luma and chroma scaled in YUV, then contrast about 0.5 and brightness.
Texture2D texture0 : register(t0);

cbuffer constant0 : register(b0)
{
    float brightness;
    float contrast;
    float hue;
    float luminance;
    float chroma;
    int processSaturate;
    int processYUV;
};

#include "ColorSpace.hlsli"

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001) {
        return p;
    }
    float3 c = p.rgb / p.a;
    if (processYUV != 0) {
        float3 yuv = toYuv(c);
        float s = sin(hue);
        float k = cos(hue);
        float2 uv = float2(yuv.y * k - yuv.z * s, yuv.y * s + yuv.z * k) * chroma;
        c = fromYuv(float3(yuv.x * luminance, uv));
    }
    c = c * contrast + brightness;
    if (processSaturate != 0) {
        c = saturate(c);
    }
    return float4(c * p.a, p.a);
}
