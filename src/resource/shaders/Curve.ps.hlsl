// Tone curves and the luma-threshold passes of glow and transition masks.
// entry: brightPass
// entry: exponentialCurve
// entry: logarithmicCurve
// entry: transitionMask
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

// {threshold, ratio, limit}, {base}, {baseInverse} or {limitMin, limitMax, scale (float2)}.
cbuffer Constant : register(b0)
{
    float4 values;
};

static const float3 lumaWeights = float3(0.299, 0.587, 0.114);

float4 brightPass(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    float l = max(0, dot(c.rgb, lumaWeights) - values.x) * values.y;
    return float4(min(c.rgb * l, values.z), min(l, 1));
}

float4 exponentialCurve(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    return float4(exp(saturate(c.rgb) * values.x + 1), c.a);
}

// Empty margins hold 0; the logarithm's argument is kept positive so no -infinity spreads.
float4 logarithmicCurve(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    return float4((log(max(c.rgb, 1e-6)) - 1) * values.x, c.a);
}

float4 transitionMask(float4 position : SV_Position, float2 texcoord : TEXCOORD) : SV_Target
{
    // Read so that the compiler keeps the position, which selects the textured quad.
    if (position.x < 0) {
        discard;
    }
    float4 c = texture0.SampleLevel(sampler0, (texcoord - 0.5) * values.zw + 0.5, 0);
    float t = 1 - dot(c.rgb, lumaWeights);
    float range = values.y - values.x;
    float s = range != 0 ? saturate((t - values.x) / range) : step(values.x, t);
    return float4(0, 0, 0, s * s * (3 - 2 * s));
}
