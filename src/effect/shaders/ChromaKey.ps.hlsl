// クロマキー: the key map (x: correction measure, y, z: U and V, w: 0 at the key, 1 away from it),
// then the picture keyed by it, plain or with the key's edge eroded by the window mean.
// entry: keyMap
// entry: combine
// entry: combineEdge
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);

cbuffer constant0 : register(b0)
{
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int range;
    float divie;
    float correct;
    float transparent;
};

#include "ColorSpace.hlsli"
#include "KeyWindow.hlsli"

static const float pi = 3.14159265358979;

float4 keyMap(float4 position : SV_Position) : SV_Target
{
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001) {
        return float4(0, 0, 0, 0);
    }
    float3 yuv = toYuv(p.rgb / p.a);
    float h = atan2(yuv.z, yuv.y) / pi - keyH;
    float dh = abs(h) < 1 ? abs(h) : 2 - abs(h);
    float s = length(yuv.yz);
    float a1 = max(dh - lenH, 0);
    float a2 = max(abs(s - keyS) - lenS, 0);
    return float4(max(abs(keyS - s) / keyS, 8 * a1), yuv.y, yuv.z, min(8 * (a1 + a2), 1));
}

float4 keyed(int2 p, float4 m)
{
    float4 c = texture0.Load(int3(p, 0));
    float a = m.w * min(max(m.x, transparent), 1);
    float k = m.x * correct;
    if (k < 0.001 || k >= 1) {
        return c * a;
    }
    float y = dot(c.rgb / c.a, lumaRow);
    float2 uv = clamp((m.yz - float2(keyU, keyV)) / k + float2(keyU, keyV), -0.5, 0.5);
    return float4(fromYuv(float3(y, uv)) * c.a, c.a) * a;
}

float4 combine(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = texture1.Load(int3(p, 0));
    if (m.w < 0.001) {
        return float4(0, 0, 0, 0);
    }
    return keyed(p, m);
}

float4 combineEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = texture1.Load(int3(p, 0));
    if (m.w < 0.001) {
        return float4(0, 0, 0, 0);
    }
    m.w = max(1 + range * (windowSum(texture1, p, range) * divie * m.w - 1), 0);
    return keyed(p, m);
}
