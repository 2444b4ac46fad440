// 特定色域変換: pixels near the key colour (by the クロマキー key map in texture1) take the new
// colour's chroma and a luma scaled by the two colours' lumas; plain or with the edge eroded.
// entry: change
// entry: changeEdge
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);

cbuffer constant0 : register(b0)
{
    float afterY;
    float afterU;
    float afterV;
    float beforeY;
    float beforeU;
    float beforeV;
    int range;
    float divie;
    float correct;
};

#include "ColorSpace.hlsli"
#include "KeyWindow.hlsli"

float4 changed(int2 p, float4 m, float w)
{
    float4 c = texture0.Load(int3(p, 0));
    if (c.a < 0.001) {
        return float4(0, 0, 0, 0);
    }
    float y = dot(c.rgb / c.a, lumaRow);
    float k = m.x * correct;
    float2 before = float2(beforeU, beforeV);
    float2 after = float2(afterU, afterV);
    float2 uv = m.yz;
    if (k > 0 && k < 1) {
        uv = clamp((m.yz - before) / k + before, -0.5, 0.5);
    }
    float y1 = y * afterY / max(y, beforeY);
    float3 yuv = float3(y1 + w * (y - y1), after + w * (uv - after));
    return float4(fromYuv(yuv) * c.a, c.a);
}

float4 change(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = texture1.Load(int3(p, 0));
    return changed(p, m, m.w);
}

float4 changeEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = texture1.Load(int3(p, 0));
    return changed(p, m, max(0, 1 + range * (m.w * divie * windowSum(texture1, p, range) - 1)));
}
