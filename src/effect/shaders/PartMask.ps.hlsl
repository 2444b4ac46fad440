// 部分フィルタ: the filtered frame at its offset, and in the second output the luminance of the
// mask placed, turned and scaled in the frame; the dual-source blend mixes by it.
Texture2D texture0 : register(t0);
Texture2D mask : register(t1);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    int2 offset;
    float2 offsetMask;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
};

struct TwoOutputs {
    float4 first : SV_Target0;
    float4 second : SV_Target1;
};

TwoOutputs main(float4 position : SV_Position)
{
    TwoOutputs result;
    result.first = texture0.Load(int3(int2(position.xy) + offset, 0));
    float2 q = position.xy + offsetMask;
    float2 turned = float2(q.x * angleC + q.y * angleS, -q.x * angleS + q.y * angleC);
    float4 m = mask.SampleLevel(sampler0, turned * inverseMaskSize + float2(0.5, 0.5), 0);
    result.second = float4(0, 0, 0, dot(m.rgb, float3(0.299, 0.587, 0.114)));
    return result;
}
