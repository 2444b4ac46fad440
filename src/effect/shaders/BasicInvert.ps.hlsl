// entry: flip
// entry: invertColor
// entry: invertAlpha
Texture2D texture0 : register(t0);

// The 16 shared constant bytes: {offset, step} as int2 pairs for the flip, {offset, step,
// invert} as floats for the colour.
cbuffer constant0 : register(b0)
{
    int4 flipValues;
};

float4 flip(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return texture0.Load(int3(flipValues.xy + flipValues.zw * p, 0));
}

float4 invertColor(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(int2(position.xy), 0));
    if (c.a < 0.001) {
        return c;
    }
    float3 offsetStepInvert = asfloat(flipValues.xyz);
    float3 rgb = c.rgb / c.a;
    float y = dot(rgb, float3(0.299, 0.587, 0.114));
    float cb = dot(rgb, float3(-0.169, -0.331, 0.5));
    float cr = dot(rgb, float3(0.5, -0.419, -0.081));
    y = offsetStepInvert.x + offsetStepInvert.y * y;
    cb *= offsetStepInvert.z;
    cr *= offsetStepInvert.z;
    float3 result = float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
    return float4(result * c.a, c.a);
}

float4 invertAlpha(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(int2(position.xy), 0));
    if (c.a < 0.001) {
        return float4(1, 1, 1, 1);
    }
    float a = 1 - c.a;
    return float4(c.rgb / c.a * a, a);
}
