// 波紋: rings running out from a centre push the picture towards and away from it.
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

cbuffer constant0 : register(b0)
{
    float2 center;
    float2 multiply;
    float offset;
    int rippleNum;
    int interval;
    int amplifier;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy - center;
    float r = length(q);
    if (r <= 0) {
        return texture0.Load(int3(position.xy, 0));
    }
    float v = (offset - r) * multiply.x;
    // The ring number: truncated, one less for negative positions.
    int k = int(v) - (v < 0 ? 1 : 0);
    if (rippleNum > 0 && (k < 0 || k >= rippleNum)) {
        return texture0.Load(int3(position.xy, 0));
    }
    if (interval > 0 && k % interval != 0) {
        return texture0.Load(int3(position.xy, 0));
    }
    float a = (cos(6.2831853 * (v - k)) - 1) * multiply.y / r;
    if (amplifier > 0) {
        if (k < amplifier) {
            a *= float(k) / amplifier;
        }
    } else if (amplifier < 0) {
        a = k < -amplifier ? -a * (1 - float(k) / -amplifier) : 0;
    }
    uint w, h;
    texture0.GetDimensions(w, h);
    return texture0.SampleLevel(sampler0, (position.xy + q * a) / float2(w, h), 0);
}
