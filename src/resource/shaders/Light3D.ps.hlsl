// The light pass: per pixel with a surface, the ambient level plus each directional light's
// diffuse and specular terms (GGX distribution, Smith visibility, Schlick Fresnel), shadowed by
// the variance of the light's shadow map. Blend state 11 multiplies the frame by the result.
SamplerState sampler0 : register(s0);
Texture2D normalBuffer : register(t0);
Texture2D depthBuffer : register(t1);
Texture2D shadow0 : register(t2);
Texture2D shadow1 : register(t3);
Texture2D shadow2 : register(t4);
Texture2D shadow3 : register(t5);
Texture2D shadow4 : register(t6);
Texture2D shadow5 : register(t7);
Texture2D shadow6 : register(t8);
Texture2D shadow7 : register(t9);

// 912 bytes. The light records (type int, direction float3, colour float3, residual, shadow range
// float2: 48 bytes each) and lightNum / ambient are read as float4 rows, so the layout does not
// depend on how the compiler packs a float3 after a scalar.
cbuffer Constant : register(b0)
{
    float4x4 projection[8];
    float4 source[24];
    float4 lightAmbient;
};

// Shadow-map texel offsets -2..2 weighted by the binomial (1, 4, 6, 4, 1) in both directions / 256.
float2 moments(Texture2D map, float2 uv)
{
    static const float weights[5] = {1, 4, 6, 4, 1};
    float width;
    float height;
    map.GetDimensions(width, height);
    float2 texel = float2(1 / width, 1 / height);
    float2 sum = float2(0, 0);
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            sum += weights[i + 2] * weights[j + 2] * map.SampleLevel(sampler0, uv + float2(i, j) * texel, 0).xy;
        }
    }
    return sum / 256;
}

float2 shadowMoments(int index, float2 uv)
{
    switch (index) {
    case 0:
        return moments(shadow0, uv);
    case 1:
        return moments(shadow1, uv);
    case 2:
        return moments(shadow2, uv);
    case 3:
        return moments(shadow3, uv);
    case 4:
        return moments(shadow4, uv);
    case 5:
        return moments(shadow5, uv);
    case 6:
        return moments(shadow6, uv);
    default:
        return moments(shadow7, uv);
    }
}

float shadowFactor(int index, float2 pixel, float depth)
{
    float4 q = mul(float4(pixel, depth, 1), projection[index]);
    if (q.w == 0) {
        // No point of the light's view: nothing to compare with, fully lit.
        return 1;
    }
    float2 uv = q.xy / q.w * 0.5 + 0.5;
    float t = q.z / q.w;
    float2 m = shadowMoments(index, uv);
    if (t < m.x) {
        return 1;
    }
    float variance = saturate(m.y - m.x * m.x + 0.0001);
    float d = t - m.x;
    return variance / (variance + d * d);
}

// Zero for the zero vector, which normalize would turn into NaN.
float3 safeNormalize(float3 v)
{
    float length2 = dot(v, v);
    return length2 > 0 ? v * rsqrt(length2) : float3(0, 0, 0);
}

float4 main(float4 position : SV_Position, float3 ray : NORMAL) : SV_Target
{
    int2 p = int2(position.xy);
    float4 surface = normalBuffer.Load(int3(p, 0));
    if (surface.w < 0) {
        discard;
    }
    float depth = depthBuffer.Load(int3(p, 0)).x;
    float3 n = safeNormalize(surface.xyz);
    float a = (1 - surface.w) * (1 - surface.w);
    float a2 = a * a;
    float3 v = safeNormalize(ray);
    float3 light = lightAmbient.yzw;
    int count = min(asint(lightAmbient.x), 8);
    for (int i = 0; i < count; ++i) {
        int type = asint(source[i * 3].x);
        if (type != 1 && type != 2) {
            continue;
        }
        float3 l = source[i * 3].yzw;
        float3 color = source[i * 3 + 1].xyz;
        float3 h = safeNormalize(v + l);
        float f = 0.04 + 0.96 * pow(saturate(1 - dot(h, l)), 5);
        float nl = saturate(dot(n, l));
        float nh = saturate(dot(n, h));
        float nv = saturate(dot(n, v));
        // A perfect mirror (a2 = 0) seen exactly along its half vector would divide 0 by 0.
        float spread = nh * nh * (a2 - 1) + 1;
        float distribution = spread > 0 ? a2 / (spread * spread) : 0;
        float visibility =
            0.5 / (nl * sqrt(nv * nv * (1 - a2) + a2) + nv * sqrt(nl * nl * (1 - a2) + a2) + 0.00001);
        float3 contribution = (distribution * visibility * f + 1 - f) * color * nl;
        if (type == 2) {
            contribution *= shadowFactor(i, position.xy, depth);
        }
        light += contribution;
    }
    return float4(light, 1);
}
