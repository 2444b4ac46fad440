// Shadow-map depth of an object: the map keeps the nearest depth (growing away from the light) and
// its square, for the moments of the light pass. Parts below half opacity cast no shadow.
// entry: texturedShadow
// entry: coloredShadow
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
RWTexture2D<float2> depthBuffer : register(u0);

void storeNearest(float4 position)
{
    int2 p = int2(position.xy);
    float z = position.z;
    if (z >= depthBuffer[p].x) {
        discard;
    }
    depthBuffer[p] = float2(z, z * z);
}

void texturedShadow(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR)
{
    if (texture0.Sample(sampler0, uv).a * opacity < 0.5) {
        discard;
    }
    storeNearest(position);
}

void coloredShadow(float4 position : SV_Position, float opacity : COLOR)
{
    if (opacity < 0.5) {
        discard;
    }
    storeNearest(position);
}
