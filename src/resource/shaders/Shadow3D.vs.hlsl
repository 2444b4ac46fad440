// Vertex stages of the shadow-map passes: positions go through the light's view instead of the
// camera's; the object's alpha still decides which parts cast a shadow.
// entry: texturedShadow
// entry: coloredShadow
#include "Object3D.hlsli"

cbuffer LightView : register(b1)
{
    // Transpose of world x the light's shadow matrix.
    float4x4 lightProjection;
};

struct TexturedOutput {
    float4 position : SV_Position;
    float2 uv : TEXUV;
    float opacity : COLOR;
};

struct ColoredOutput {
    float4 position : SV_Position;
    float opacity : COLOR;
};

TexturedOutput texturedShadow(float4 position : POSITION, float2 uv : TEXUV, float opacity : COLOR)
{
    TexturedOutput output;
    output.position = mul(position, lightProjection);
    output.uv = uv;
    output.opacity = opacity * alpha;
    return output;
}

ColoredOutput coloredShadow(float4 position : POSITION, float4 color : COLOR)
{
    ColoredOutput output;
    output.position = mul(position, lightProjection);
    output.opacity = color.a * alpha;
    return output;
}
