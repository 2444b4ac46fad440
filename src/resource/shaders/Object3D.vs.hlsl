// Vertex stages of the 3D object passes. Positions are row vectors times world x view-projection;
// the outputs are in the order the object pixel shaders declare their inputs.
// entry: textured
// entry: texturedDepth
// entry: texturedNormal
// entry: colored
// entry: coloredDepth
// entry: coloredNormal
#include "Object3D.hlsli"

struct TexturedOutput {
    float4 position : SV_Position;
    float2 uv : TEXUV;
    float opacity : COLOR;
};

struct TexturedNormalOutput {
    float4 position : SV_Position;
    float4 normal : NORMAL;
    float2 uv : TEXUV;
    float opacity : COLOR;
};

struct ColoredOutput {
    float4 position : SV_Position;
    float4 color : COLOR;
};

struct ColoredNormalOutput {
    float4 position : SV_Position;
    float4 normal : NORMAL;
    float4 color : COLOR;
};

TexturedOutput texturedVertex(float4 position, float2 uv, float opacity)
{
    TexturedOutput output;
    output.position = mul(position, projection);
    output.uv = uv;
    output.opacity = opacity * alpha;
    return output;
}

// Straight vertex colour to premultiplied, scaled by the object's alpha.
float4 objectColor(float4 color)
{
    return float4(color.rgb * color.a, color.a) * alpha;
}

// The normal in world space with the gloss as its fourth component.
float4 worldNormal(float3 normal)
{
    float length2 = dot(normal, normal);
    // A degenerate face has a zero normal; normalize would make it NaN.
    float3 n = length2 > 0 ? normal * rsqrt(length2) : float3(0, 0, 0);
    return float4(mul(float4(n, 0), normalWorld).xyz, shine);
}

TexturedOutput textured(float4 position : POSITION, float2 uv : TEXUV, float opacity : COLOR)
{
    return texturedVertex(position, uv, opacity);
}

TexturedOutput texturedDepth(float4 position : POSITION, float2 uv : TEXUV, float opacity : COLOR)
{
    return texturedVertex(position, uv, opacity);
}

TexturedNormalOutput texturedNormal(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXUV,
                                    float opacity : COLOR)
{
    TexturedOutput plain = texturedVertex(position, uv, opacity);
    TexturedNormalOutput output;
    output.position = plain.position;
    output.normal = worldNormal(normal);
    output.uv = plain.uv;
    output.opacity = plain.opacity;
    return output;
}

ColoredOutput coloredVertex(float4 position, float4 color)
{
    ColoredOutput output;
    output.position = mul(position, projection);
    output.color = objectColor(color);
    return output;
}

ColoredOutput colored(float4 position : POSITION, float4 color : COLOR)
{
    return coloredVertex(position, color);
}

ColoredOutput coloredDepth(float4 position : POSITION, float4 color : COLOR)
{
    return coloredVertex(position, color);
}

ColoredNormalOutput coloredNormal(float4 position : POSITION, float3 normal : NORMAL, float4 color : COLOR)
{
    ColoredNormalOutput output;
    output.position = mul(position, projection);
    output.normal = worldNormal(normal);
    output.color = objectColor(color);
    return output;
}
