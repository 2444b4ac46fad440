// エッジ抽出: the 3 x 3 gradient magnitude of colour (Y, U and V summed), luma or alpha, weighed
// by the centre alpha, paints the colour.
// entry: colorEdge
// entry: luminanceEdge
// entry: alphaEdge
cbuffer constant0 : register(b0)
{
    float4 color;
    float limit;
    float ratio;
};

#include "TexelLoad.hlsli"
#include "ColorSpace.hlsli"

float4 edge(int2 p, float magnitude)
{
    float centre = texture0.Load(int3(p, 0)).a;
    return color * (saturate((magnitude - limit) * ratio) * centre);
}

// The horizontal and vertical gradients of the three channels of a function of the texel.
float3x2 gradients(int2 p, int channel)
{
    float3 gx = 0;
    float3 gy = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            float4 t = texture0.Load(int3(clampTexel(p + int2(i, j)), 0));
            float3 v = channel == 0 ? toYuv(t.rgb) : float3(channel == 1 ? dot(t.rgb, lumaRow) : t.a, 0, 0);
            gx += i * v;
            gy += j * v;
        }
    }
    return float3x2(gx.x, gy.x, gx.y, gy.y, gx.z, gy.z);
}

float4 colorEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float3x2 g = gradients(p, 0);
    return edge(p, length(g[0]) + length(g[1]) + length(g[2]));
}

float4 luminanceEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return edge(p, length(gradients(p, 1)[0]));
}

float4 alphaEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return edge(p, length(gradients(p, 2)[0]));
}
