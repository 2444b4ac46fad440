// 凸エッジ: the alpha ahead minus the alpha behind along the step brightens or darkens the
// straight colour.
#include "TexelLoad.hlsli"

cbuffer constant0 : register(b0)
{
    float2 step;
    float depth;
    int sampleNum;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    if (c.a < 0.001) {
        return c;
    }
    float slope = 0;
    for (int i = 1; i <= sampleNum; ++i) {
        slope += loadTexel(int2(position.xy + i * step)).a - loadTexel(int2(position.xy - i * step)).a;
    }
    return float4(saturate(c.rgb / c.a + slope * depth) * c.a, c.a);
}
