// 色ずれ: each channel sampled at its own offset; the strength mixes the shift with the picture.
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float2 inverseSize;
    float2 offset;
    float2 offsetR;
    float2 offsetG;
    float2 offsetB;
    float alpha;
    int mode;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float2 u = q * inverseSize;
    float4 r = texture0.SampleLevel(sampler0, u + offsetR, 0);
    float4 g = texture0.SampleLevel(sampler0, u + offsetG, 0);
    float4 b = texture0.SampleLevel(sampler0, u + offsetB, 0);
    float a = (r.a + g.a + b.a) / 3;
    float3 rgb = float3(r.r, g.g, b.b);
    float4 shifted = mode != 0 ? float4(rgb, a) : float4(rgb * a, a);
    uint w, h;
    texture0.GetDimensions(w, h);
    int2 p = int2(floor(q));
    float4 o = p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h) ? float4(0, 0, 0, 0) : texture0.Load(int3(p, 0));
    return o + (shifted - o) * alpha;
}
