// entry: lineEdge
// entry: lineBand
// entry: sectorNarrow
// entry: sectorWide
// entry: maskSample
// The clipping masks: colour 0 and the mask in alpha, multiplied onto the picture by the blend.
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);

// Line clip: {offset, direction, length, range}. Sector clip: {offset, directionS, directionE,
// directionL, range, limit}. Mask: {offset, inverseMaskSize, sin, cos, centre}.
cbuffer Constant : register(b0)
{
    float2 offset;
    float2 direction0;
    float2 direction1;
    float2 direction2;
    float range;
    float limit;
};

float smooth(float t)
{
    t = saturate(t);
    return t * t * (3 - 2 * t);
}

float4 lineEdge(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float length = direction1.x;
    return float4(0, 0, 0, smooth((dot(q, direction0) + length / 2) / length));
}

float4 lineBand(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float length = direction1.x;
    float band = direction1.y;
    return float4(0, 0, 0, smooth((band - sign(band) * abs(dot(q, direction0))) / length));
}

float4 sectorNarrow(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float m = max(dot(q, direction0), dot(q, direction1));
    float l = dot(q, direction2);
    return float4(0, 0, 0, 1 - smooth((range - m) / (2 * range)) * smooth((limit - l) / limit));
}

float4 sectorWide(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float m = min(dot(q, direction0), dot(q, direction1));
    float l = dot(q, direction2);
    return float4(0, 0, 0, smooth((m + range) / (2 * range)) * smooth((l + limit) / limit));
}

float4 maskSample(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float angleS = direction1.x;
    float angleC = direction1.y;
    // direction2: the mask's centre in its texture, which may hold only the part read here.
    float2 uv = float2(q.x * angleC + q.y * angleS, q.y * angleC - q.x * angleS) * direction0 + direction2;
    float4 c = texture0.SampleLevel(sampler0, uv, 0);
    return float4(0, 0, 0, dot(c.rgb, float3(0.299, 0.587, 0.114)));
}
